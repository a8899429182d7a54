#include "bulletin/bulletin_rebuild.h"

#include <algorithm>

#include "bulletin/screen_head.h"
#include "bulletin/template_expansion.h"
#include "core/messages.h"
#include "core/panel.h"
#include "core/template_file.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/file_services.h"
#include "files/text_input.h"
#include "files/text_output.h"
#include "text/number.h"

namespace kestrin {

namespace {

void skip_lines(FileTable& files, FileId file, double count) {
  for (double n = 1; n <= count; ++n) skip_line(files, file);
}

// A speed of 0 in the log (none is written under a telnet front end) gives
// way to the speed of the last user record, and that to the control file's.
void substitute_speed(CallValues& call, const Text& control_speed) {
  if (read_number(call.speed) != 0) return;
  if (read_number(call.record_speed) != 0) {
    call.speed = call.record_speed;
    return;
  }
  call.speed = trim_both(number_text(to_single(read_number(control_speed))));
}

// 1 puts the new entry right after the header; anything else at the bottom.
float insert_position_of(const Settings& settings, const Text& placement) {
  if (settings.up != 2) return settings.up;
  const Text word = upper_case(trim_both(placement));
  if (word == "TOP") return 1;
  if (word == "BOT") return 0;
  return 2;
}

// The Screen file opened afresh at its entry lines.
FileId screen_at_entry(RunContext& context, const RunFiles& names, const ScreenHead& head) {
  const FileId screen = open_template(context, names.screen_file_name);
  skip_lines(context.files, screen, 4.0 + head.header);
  return screen;
}

// The entries in the bulletin's order, each from the entry lines of the
// Screen file: the first from where `screen` stands, each further one from
// an opening of its own. `screen` is left after the last one's lines, where
// the footer follows; with `footer` lines more, the last entry's expansion
// takes those too, as one count (a negative footer count takes lines off
// the entry), and only the entry's lines are kept.
void expand_entries(RunContext& context, const RunFiles& names, const Listing& listing,
                    FileId& screen, FileId bulletin, const ScreenHead& head, float insert_position,
                    std::vector<Text>& kept, float footer = 0) {
  const std::size_t count = listing.entries.size();
  for (std::size_t n = 0; n < count; ++n) {
    // At the top the newest comes first, at the bottom the oldest: as one
    // run for each call would have put them.
    const EntryValues& entry = listing.entries[insert_position == 1 ? count - 1 - n : n];
    if (n > 0) {
      close(context.files, screen);
      screen = screen_at_entry(context, names, head);
    }
    const bool last = n + 1 == count;
    std::vector<Text> lines;
    expand_template_lines(context, names, entry, screen, bulletin,
                          static_cast<double>(head.entry) + (last ? footer : 0), &lines);
    lines.resize(std::min(lines.size(),
                          static_cast<size_t>(std::max(0.0, floor_of(head.entry)))));
    kept.insert(kept.end(), lines.begin(), lines.end());
  }
}

// Each entry's count of the bulletin's entries, its own included, as the
// run that listed it alone would have counted: `first` for the oldest.
void count_entries(const Listing& listing, double first) {
  for (std::size_t n = 0; n < listing.entries.size(); ++n) {
    listing.entries[n].call.bulletin_entries =
        trim_both(number_text(to_single(first + static_cast<double>(n))));
  }
}

// The new entries and the footer, from the Screen file opened afresh; the
// footer shows the last entry's values.
void expand_entries_and_footer(RunContext& context, const RunFiles& names, const Listing& listing,
                               FileId bulletin, const ScreenHead& head, std::vector<Text>& kept) {
  FileId screen = screen_at_entry(context, names, head);
  expand_entries(context, names, listing, screen, bulletin, head, 0, kept, head.footer);
}

// The old entries kept between the new header and the new footer. false when
// the old bulletin is not there or turns out to be empty, which calls for
// the first-entry way. Whether it is there is decided by a look, under the
// old bulletin trap: a bulletin that is there and cannot be opened or read
// stops the run, as the output's, and never gives way to a first entry
// that would drop the day's callers.
bool rebuild_with_old_entries(RunContext& context, const RunFiles& names, const Listing& listing,
                              FileId screen, const ScreenHead& head, float insert_position,
                              std::vector<Text>& kept) {
  FileTable& files = context.files;
  if (!file_is_there(files, names.output_file_name)) return false;
  arm(context, Trap::output);
  const FileId old = open_text_input(files, names.output_file_name);
  const FileId bulletin =
      create_text_output(files, new_bulletin_of(listing.around.settings, names));

  const double old_lines = count_lines(files, old);
  const float old_entry_lines = to_single(std::max(
      0.0, old_lines - static_cast<double>(head.footer) - static_cast<double>(head.header)));
  count_entries(listing, floor_of(static_cast<double>(old_entry_lines) / head.entry + 1));

  // Read again from its start, for the copy; the file stays open for reading
  // only, and its length comes from the open file.
  rewind_text_input(files, old);
  if (text_input_length(files, old) == 0) return false;

  expand_template_lines(context, names, listing.around, screen, bulletin, head.header);
  skip_lines(files, old, head.header);
  if (insert_position == 1) {
    expand_entries(context, names, listing, screen, bulletin, head, insert_position, kept);
  }
  copy_lines(files, old, bulletin, old_entry_lines);
  if (insert_position == 1) {
    expand_template_lines(context, names, listing.around, screen, bulletin, head.footer);
    return true;
  }
  close(files, old);
  close(files, screen);
  expand_entries_and_footer(context, names, listing, bulletin, head, kept);
  return true;
}

// No old bulletin, or an empty one: header, the new entries, footer.
void write_first_entry(RunContext& context, const RunFiles& names, const Listing& listing,
                       std::vector<Text>& kept) {
  FileTable& files = context.files;
  close_all(files);
  arm(context, Trap::output);
  const FileId output = open_text_output(files, names.output_file_name);
  const FileId bulletin =
      create_text_output(files, new_bulletin_of(listing.around.settings, names));
  const FileId screen = open_template(context, names.screen_file_name);
  const ScreenHead head = read_screen_head(files, screen);
  if (listing.entries.size() > 1) count_entries(listing, 1);
  expand_template_lines(context, names, listing.around, screen, bulletin, head.header);
  close(files, output);
  close(files, screen);
  // Several entries at the top go newest first, as on a bulletin begun
  // before, and the footer then shows the day's totals, not the oldest's.
  const float insert_position = insert_position_of(listing.around.settings, head.placement);
  if (listing.entries.size() > 1 && insert_position == 1) {
    FileId entries = screen_at_entry(context, names, head);
    expand_entries(context, names, listing, entries, bulletin, head, 1, kept);
    expand_template_lines(context, names, listing.around, entries, bulletin, head.footer);
    return;
  }
  expand_entries_and_footer(context, names, listing, bulletin, head, kept);
}

// The Screen file's first four lines, which must give a header, an entry
// and a footer of one line or more.
ScreenHead checked_screen_head(RunContext& context, const RunFiles& names, FileId screen) {
  const ScreenHead head = read_screen_head(context.files, screen);
  if (!counts_are_correct(head)) {
    stop_with_message(context, msg::screen_head, names.screen_file_name,
                      head_cause(names.screen_file_name, head), CursorAfterStop::row6_column1);
  }
  return head;
}

}  // namespace

void rebuild_bulletin_without_entries(RunContext& context, const RunFiles& names,
                                      const EntryValues& entry) {
  arm(context, Trap::screen_lines);
  show_status(context.console, msg::creating_output);
  show_file(context.console, names.output_file_name);
  FileTable& files = context.files;
  close_all(files);
  const FileId screen = open_template(context, names.screen_file_name);
  const ScreenHead head = checked_screen_head(context, names, screen);
  // No entry yet: the next run counts the lines between header and footer
  // as entries, and finds none.
  entry.call.bulletin_entries = "0";
  arm(context, Trap::output);
  const FileId bulletin = create_text_output(files, new_bulletin_of(entry.settings, names));
  arm(context, Trap::screen_lines);
  expand_template_lines(context, names, entry, screen, bulletin, head.header);
  skip_lines(files, screen, head.entry);
  expand_template_lines(context, names, entry, screen, bulletin, head.footer);
  close_all(files);
}

// A drive prefix without a directory ("C:callers") names the current one.
Text new_bulletin_name(const Text& output_file_name, int keep_days) {
  const size_t separator = output_file_name.find_last_of("\\/");
  const Text directory =
      separator == Text::npos ? Text() : output_file_name.substr(0, separator + 1);
  // callers2.mec is the name under which a bulletin "callers" keeps the day
  // before yesterday's.
  const Text file = output_file_name.substr(directory.size());
  if (keep_days >= 2 && upper_case(file) == "CALLERS.MEC") return directory + aside_bulletin_file;
  return directory + new_bulletin_file;
}

Text new_bulletin_of(const Settings& settings, const RunFiles& names) {
  return new_bulletin_name(names.output_file_name, settings.keep_days);
}

std::vector<Text> rebuild_bulletin(RunContext& context, RunFiles& names, const Listing& listing,
                                   const Text* control_speed) {
  // Still the log scan's trap, which covers the speed's fallback.
  arm(context, Trap::log);
  show_status(context.console, msg::creating_output);
  show_file(context.console, names.output_file_name);
  if (control_speed != nullptr) substitute_speed(listing.entries.back().call, *control_speed);
  close_all(context.files);

  arm(context, Trap::screen_lines);
  const FileId screen = open_template(context, names.screen_file_name);
  const ScreenHead head = checked_screen_head(context, names, screen);
  const float insert_position = insert_position_of(listing.around.settings, head.placement);

  arm(context, Trap::old_bulletin);
  bool rebuilt = false;
  std::vector<Text> entry_lines;
  const bool completed = guarded(context, names, [&] {
    rebuilt = rebuild_with_old_entries(context, names, listing, screen, head, insert_position,
                                       entry_lines);
  });
  if (!completed || !rebuilt) {
    entry_lines.clear();
    write_first_entry(context, names, listing, entry_lines);
  }
  return entry_lines;
}

}  // namespace kestrin
