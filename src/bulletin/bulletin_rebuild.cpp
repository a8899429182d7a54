#include "bulletin/bulletin_rebuild.h"

#include <algorithm>

#include "bulletin/finish_run.h"
#include "bulletin/template_expansion.h"
#include "common/number.h"
#include "common/record_access.h"
#include "common/text_input.h"
#include "common/text_output.h"
#include "core/messages.h"
#include "core/panel.h"
#include "core/traps.h"

namespace kestrin {

namespace {

// The first four lines of the Screen file.
struct ScreenHead {
  Text placement;  // "TOP" or "BOT", consulted when UP is 2
  float header = 0;
  float entry = 0;
  float footer = 0;
};

float count_of(const Text& line) { return to_single(read_number(line)); }

ScreenHead read_screen_head(Run& run, FileId screen) {
  ScreenHead head;
  head.placement = read_line(run.files, screen);
  head.header = count_of(read_line(run.files, screen));
  head.entry = count_of(read_line(run.files, screen));
  head.footer = count_of(read_line(run.files, screen));
  return head;
}

void skip_lines(Run& run, FileId file, double count) {
  for (double n = 1; n <= count; ++n) read_line(run.files, file);
}

void copy_lines(Run& run, FileId from, FileId to, double count) {
  for (double n = 1; n <= count; ++n) write_line(run.files, to, read_line(run.files, from));
}

double count_lines(Run& run, FileId file) {
  double lines = 0;
  while (!at_end(run.files, file)) {
    read_line(run.files, file);
    ++lines;
  }
  return lines;
}

// The length is a matter of binary access; the file exists, so opening it
// creates nothing.
bool is_empty_file(Run& run, const Text& name) {
  const FileId file = open_binary(run.files, name);
  const bool empty = file_length(run.files, file) == 0;
  close(run.files, file);
  return empty;
}

// A speed of 0 in the log gives way to the control file's speed.
void substitute_speed(Run& run) {
  if (read_number(run.call.spd) != 0) return;
  run.call.spd = trim_both(number_text(to_single(read_number(run.control_speed))));
}

// 1 puts the new entry right after the header; anything else at the bottom.
float insert_position_of(const Run& run, const Text& placement) {
  if (run.settings.up != 2) return run.settings.up;
  const Text word = upper_case(trim_both(placement));
  if (word == "TOP") return 1;
  if (word == "BOT") return 0;
  return 2;
}

// The new entry and the footer, from the Screen file opened afresh.
void expand_entry_and_footer(Run& run, FileId bulletin, const ScreenHead& head) {
  const FileId screen = open_text_input(run.files, run.screen_file_name);
  skip_lines(run, screen, 4.0 + head.header);
  expand_template_lines(run, screen, bulletin, static_cast<double>(head.entry) + head.footer);
}

// The old entries kept between the new header and the new footer. false when
// the old bulletin turns out to be empty, which calls for the first-entry way.
// Runs under the old bulletin trap: a failure while it is armed also leads
// to the first-entry way.
bool rebuild_with_old_entries(Run& run, FileId screen, const ScreenHead& head,
                              float insert_position) {
  FileId old = open_text_input(run.files, run.output_file_name);
  arm(run, Trap::output);
  const FileId bulletin = open_text_output(run.files, new_bulletin_file);
  arm(run, Trap::old_bulletin);

  const double old_lines = count_lines(run, old);
  const float old_entry_lines = to_single(std::max(
      0.0, old_lines - static_cast<double>(head.footer) - static_cast<double>(head.header)));
  run.call.cln = trim_both(
      number_text(to_single(floor_of(static_cast<double>(old_entry_lines) / head.entry + 1))));

  close(run.files, old);
  old = open_text_input(run.files, run.output_file_name);
  if (is_empty_file(run, run.output_file_name)) return false;

  expand_template_lines(run, screen, bulletin, head.header);
  skip_lines(run, old, head.header);
  if (insert_position == 1) expand_template_lines(run, screen, bulletin, head.entry);
  copy_lines(run, old, bulletin, old_entry_lines);
  if (insert_position == 1) {
    expand_template_lines(run, screen, bulletin, head.footer);
    return true;
  }
  close(run.files, old);
  close(run.files, screen);
  expand_entry_and_footer(run, bulletin, head);
  return true;
}

// No old bulletin, or an empty one: header, the one new entry, footer.
void write_first_entry(Run& run) {
  close_all(run.files);
  arm(run, Trap::output);
  const FileId output = open_text_output(run.files, run.output_file_name);
  const FileId bulletin = open_text_output(run.files, new_bulletin_file);
  const FileId screen = open_text_input(run.files, run.screen_file_name);
  const ScreenHead head = read_screen_head(run, screen);
  expand_template_lines(run, screen, bulletin, head.header);
  close(run.files, output);
  close(run.files, screen);
  expand_entry_and_footer(run, bulletin, head);
}

}  // namespace

void rebuild_bulletin(Run& run) {
  show_status(run.console, msg::creating_output);
  show_file(run.console, run.output_file_name);
  substitute_speed(run);
  close_all(run.files);

  arm(run, Trap::screen_lines);
  const FileId screen = open_text_input(run.files, run.screen_file_name);
  const ScreenHead head = read_screen_head(run, screen);
  const float insert_position = insert_position_of(run, head.placement);
  if (head.header == 0 || head.entry == 0 || head.footer == 0) {
    stop_with_message(run, msg::screen_head, run.screen_file_name, CursorAfterStop::row6_column1);
  }

  arm(run, Trap::old_bulletin);
  bool rebuilt = false;
  const bool completed =
      guarded(run, [&] { rebuilt = rebuild_with_old_entries(run, screen, head, insert_position); });
  if (!completed || !rebuilt) write_first_entry(run);

  run.step = 18;
  finish_run(run);
}

}  // namespace kestrin
