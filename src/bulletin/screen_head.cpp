/*
 * Reads the placement and the three line counts that open a Screen file by four reads in a row,
 * which leave the file just past them, at the first header line. The check and the cause text then
 * work on those counts without touching the file.
 */
#include "bulletin/screen_head.h"

#include "files/file_names.h"
#include "files/text_input.h"
#include "text/number.h"

namespace kestrin {

namespace {

float count_of(const Text& line) { return to_single(read_number(line)); }

Text count_text(float count) { return trim_both(number_text(count)); }

}  // namespace

ScreenHead read_screen_head(FileTable& files, FileId screen) {
  ScreenHead head;
  head.placement = read_line(files, screen);
  head.header = count_of(read_line(files, screen));
  head.entry = count_of(read_line(files, screen));
  head.footer = count_of(read_line(files, screen));
  return head;
}

// A line that is not a number was read as 0, so it is refused here too.
bool counts_are_correct(const ScreenHead& head) {
  return head.header != 0 && head.entry != 0 && head.footer != 0;
}

Text head_cause(const Text& screen_file_name, const ScreenHead& head) {
  return "lines 2 to 4 of " + path_on_disk(screen_file_name) + " give " + count_text(head.header) +
         " header, " + count_text(head.entry) + " entry and " + count_text(head.footer) +
         " footer lines; none may be 0";
}

}  // namespace kestrin
