// The date and time texts with an arbitrary Format file and log time: no
// crash, no hang; a Format file too short for the month stops with the
// Format file message. Every placeholder gets filled, unless a value put in
// holds a "%" itself (which may fill without end, so the rounds are bounded).
//
// Input: one byte for the month, eight bytes of log time, then the Format
// file.
#include <cstdint>
#include <cstdlib>

#include "capture/date_time_text.h"
#include "core/messages.h"
#include "core/traps.h"
#include "files/text_input.h"
#include "support/state_run.h"
#include "support/test_run.h"
#include "text/error.h"

using namespace kestrin;

namespace {

constexpr size_t time_length = 8;

bool holds_placeholder(const Text& text, const char* digits) {
  for (size_t at = text.find('%'); at != Text::npos; at = text.find('%', at + 1)) {
    if (at + 1 < text.size() && Text(digits).find(text[at + 1]) != Text::npos) return true;
  }
  return false;
}

// Whether the log time, the AM text or the PM text (lines 2 and 3, read as
// the time text reads them) holds a "%".
bool any_value_holds_percent(RunContext& context, const RunFiles& names, const Text& log_time) {
  if (log_time.find('%') != Text::npos) return true;
  const FileId file = open_text_input(context.files, names.format_file_name);
  read_line(context.files, file);
  const Text am = read_line(context.files, file);
  const Text pm = read_line(context.files, file);
  close(context.files, file);
  return am.find('%') != Text::npos || pm.find('%') != Text::npos;
}

// The stop of a Format file: its message, or, for a UTF-8 file, the line of
// a character that code page 437 lacks.
void expect_format_stop(const Console& console, Outcome outcome, const Text& message) {
  const Text status = testing::status_line(console);
  const bool lacking =
      status.rfind("Line ", 0) == 0 && status.find(msg::lacking_character) != Text::npos;
  if (outcome != Outcome::failed || (status != message && !lacking)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testing::ScratchDir dir;
  static testing::CurrentDir cwd(dir.path());
  if (size < 1 + time_length) return 0;
  const int month = 1 + data[0] % 12;
  const Text log_time(reinterpret_cast<const char*>(data + 1), time_length);
  const Text format(reinterpret_cast<const char*>(data + 1 + time_length), size - 1 - time_length);
  dir.write("fuzz.for", format);

  Console console;
  FileTable files;
  RunContext context(
      console, files, [month] { return ClockReading{1994, month, 5, 18, 12, 30, 0}; }, "");
  RunFiles names;
  names.format_file_name = "fuzz.for";
  try {
    guarded(context, names, [&] {
      const Text date = make_date_text(context, names);
      // Every date value is digits, so the rounds fill every placeholder.
      if (holds_placeholder(date, "1234")) std::abort();
    });
  } catch (const RunEnd& end) {
    expect_format_stop(console, end.outcome, msg::bad_format_file);
    close_all(files);
    return 0;
  }
  arm(context, Trap::log);  // the log scan's trap, under which the times are made
  try {
    guarded(context, names, [&] {
      const Text time = make_time_text(context, names, log_time);
      if (holds_placeholder(time, "12345") && !any_value_holds_percent(context, names, log_time)) {
        std::abort();
      }
    });
  } catch (const RunEnd& end) {
    expect_format_stop(console, end.outcome, msg::log_missing);
  } catch (const RunError&) {
    std::abort();
  }
  close_all(files);
  return 0;
}
