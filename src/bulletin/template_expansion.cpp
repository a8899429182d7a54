#include "bulletin/template_expansion.h"

#include "bulletin/template_line.h"
#include "bulletin/token_values.h"
#include "common/text_input.h"
#include "common/text_output.h"
#include "core/messages.h"
#include "core/traps.h"

namespace kestrin {

namespace {

const char* message_of(UnclosedCommand command) {
  switch (command) {
    case UnclosedCommand::prefix:
      return msg::prefix_bracket;
    case UnclosedCommand::suffix:
      return msg::suffix_bracket;
    default:
      return msg::fill_bracket;
  }
}

}  // namespace

void expand_template_lines(RunContext& context, const EntryValues& entry, FileId screen,
                           FileId bulletin, double count) {
  // A count that is not whole expands the whole numbers from 1 up to it.
  for (double n = 1; n <= count; ++n) {
    if (entry.call.bulletin_entries.empty()) entry.call.bulletin_entries = "1";
    arm(context, Trap::screen_lines);
    const Text line = read_line(context.files, screen);
    const ExpandedLine expanded =
        expand_template_line(line, token_values(entry.call, entry.totals, entry.settings));
    if (expanded.unclosed != UnclosedCommand::none) {
      stop_with_message(context, message_of(expanded.unclosed), context.screen_file_name,
                        CursorAfterStop::not_moved);
    }
    write_line(context.files, bulletin, expanded.text);
  }
}

}  // namespace kestrin
