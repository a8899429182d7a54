#include "capture/last_user.h"

#include "capture/control_byte.h"
#include "common/record_access.h"
#include "core/traps.h"

namespace kestrin {

namespace {

constexpr long record_length = 93;
constexpr long field_length = 36;

// A field ends at its first control byte, wherever in the field it stands:
// a 35-character name has its byte 0 in the field's last byte.
Text field_text(const Text& field) { return trim_both(before_control_byte(field)); }

}  // namespace

void read_last_user(RunContext& context, CallValues& call) {
  arm(context, Trap::last_user);
  // The file is Maximus's: only read, and opened only when it is there, so
  // that a wrong name neither leaves an empty file behind nor lists a caller
  // without a name.
  const FileId file = open_binary_for_reading(context.files, context.last_user_file_name);
  const Text record = read_block(context.files, file, record_length);
  close(context.files, file);
  call.caller_name = field_text(middle_part(record, 1, field_length));
  call.city = field_text(middle_part(record, field_length + 1, field_length));
}

}  // namespace kestrin
