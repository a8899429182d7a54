#include "capture/last_user.h"

#include "capture/control_byte.h"
#include "core/traps.h"
#include "files/record_access.h"

namespace kestrin {

namespace {

constexpr long field_length = 36;
constexpr long alias_offset = 72;
constexpr long alias_length = 21;
// The connect speed, a 16-bit number low byte first, at offset 166 of the
// 468-byte record of Maximus 3 for UNIX and NG, 164 of the 460-byte record
// of Maximus 2; a shorter file holds none.
constexpr long long_record = 468;
constexpr long short_record = 460;

// A field ends at its first control byte, wherever in the field it stands:
// a 35-character name has its byte 0 in the field's last byte.
Text field_text(const Text& field) { return trim_both(before_control_byte(field)); }

Text speed_of(const Text& record, long length) {
  const long offset = length >= long_record ? 166 : length >= short_record ? 164 : -1;
  if (offset < 0) return {};
  const unsigned speed = static_cast<unsigned char>(record[static_cast<size_t>(offset)]) +
                         256u * static_cast<unsigned char>(record[static_cast<size_t>(offset) + 1]);
  return std::to_string(speed);
}

}  // namespace

void read_last_user(RunContext& context, const RunFiles& names, CallValues& call) {
  arm(context, Trap::last_user);
  // The file is Maximus's: only read, and opened only when it is there, so
  // that a wrong name neither leaves an empty file behind nor lists a caller
  // without a name.
  FileTable& files = context.files;
  const FileId file = open_binary_for_reading(files, names.last_user_file_name);
  const long length = length_at_opening(files, file);
  const Text record = read_block(files, file, long_record);
  close(files, file);
  call.caller_name = field_text(middle_part(record, 1, field_length));
  call.city = field_text(middle_part(record, field_length + 1, field_length));
  call.record_alias = field_text(middle_part(record, alias_offset + 1, alias_length));
  call.record_speed = speed_of(record, length);
}

}  // namespace kestrin
