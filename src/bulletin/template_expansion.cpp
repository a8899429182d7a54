/*
 * Copies template lines from the Screen file to the bulletin one at a time: read, expand, write. A
 * command without its closing pair is reported before its line is written, and an error thrown by
 * the expansion is given the line's place and passed on.
 */
#include "bulletin/template_expansion.h"

#include <optional>

#include "bulletin/template_line.h"
#include "bulletin/token_values.h"
#include "core/messages.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/text_input.h"
#include "files/text_output.h"
#include "text/error.h"

namespace kestrin {

// Every value but prefix and suffix gets the fill sentence, even none, so ask only once none is
// ruled out.
const char* unclosed_sentence(UnclosedCommand command) {
  switch (command) {
    case UnclosedCommand::prefix:
      return msg::prefix_bracket;
    case UnclosedCommand::suffix:
      return msg::suffix_bracket;
    default:
      return msg::fill_bracket;
  }
}

namespace {

const char* pair_of(UnclosedCommand command) {
  switch (command) {
    case UnclosedCommand::prefix:
      return "\"[-\" has no \"-]\"";
    case UnclosedCommand::suffix:
      return "\"[+\" has no \"+]\"";
    default:
      return "\"[=\" has no \"=]\"";
  }
}

// Built from the running count of lines read, so it names the right line only until the next
// read_line.
Text screen_line(FileTable& files, const RunFiles& names, FileId screen) {
  return "line " + std::to_string(lines_read(files, screen)) + " of " +
         path_on_disk(names.screen_file_name);
}

ExpandedLine expanded_at(FileTable& files, const RunFiles& names, FileId screen, const Text& line,
                         const TemplateValues& values) {
  try {
    return expand_template_line(line, values);
  } catch (RunError& error) {
    place_cause(error, screen_line(files, names, screen));
    throw;
  }
}

}  // namespace

Text unclosed_cause(const Text& where, const ExpandedLine& expanded) {
  return where + ": the " + pair_of(expanded.unclosed) + " after the field " + expanded.field;
}

// With count 2.5 the loop runs for n = 1 and 2; below 1 nothing is read or written.
void expand_template_lines(RunContext& context, const RunFiles& names, const EntryValues& entry,
                           FileId screen, FileId bulletin, double count, std::vector<Text>* kept) {
  // The values are the same for every line: made once, for the first.
  std::optional<TemplateValues> values;
  // A count that is not whole expands the whole numbers from 1 up to it.
  for (double n = 1; n <= count; ++n) {
    // Must come before token_values, whose result serves every later line too. entry.call is a
    // reference, so the "1" stays in the caller's values after the return.
    if (entry.call.bulletin_entries.empty()) entry.call.bulletin_entries = "1";
    arm(context, Trap::screen_lines);
    const Text line = read_line(context.files, screen);
    if (!values) values = token_values(entry.call, entry.totals, entry.settings);
    const ExpandedLine expanded = expanded_at(context.files, names, screen, line, *values);
    if (expanded.unclosed != UnclosedCommand::none) {
      stop_with_message(context, unclosed_sentence(expanded.unclosed), names.screen_file_name,
                        unclosed_cause(screen_line(context.files, names, screen), expanded),
                        CursorAfterStop::not_moved);
    }
    write_line(context.files, bulletin, expanded.text);
    if (kept != nullptr) kept->push_back(expanded.text);
  }
}

}  // namespace kestrin
