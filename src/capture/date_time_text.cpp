#include "capture/date_time_text.h"

#include "core/template_file.h"
#include "core/traps.h"
#include "files/text_input.h"
#include "text/number.h"

namespace kestrin {

namespace {

// A value holding "%" (an AM text "%5", say) can bring a placeholder back
// and make the time rounds go on forever: such rounds stop after this many.
// Without one every replacement takes a "%" away, so the rounds end alone.
constexpr int max_time_rounds = 100;

struct Placeholder {
  const char* mark;
  Text value;
};

Text replaced_at(const Text& t, long position, const Text& value) {
  return join(join(left_part(t, position - 1), value), middle_part(t, position + 2));
}

// Fills the date pattern in rounds: each round notes the first place of
// every placeholder, then replaces them in the given order. The values of
// all but the last are two characters long, so the noted places stay right.
Text filled_date(Text pattern, const Placeholder (&order)[4]) {
  for (;;) {
    long noted[4];
    for (int i = 0; i < 4; ++i) noted[i] = find_text(pattern, order[i].mark);
    int replaced = 0;
    for (int i = 0; i < 4; ++i) {
      if (noted[i] == 0) continue;
      pattern = replaced_at(pattern, noted[i], order[i].value);
      ++replaced;
    }
    if (replaced == 0) return pattern;
  }
}

// Replaces the first occurrence of the mark; true when there was one.
bool replace_first(Text& pattern, const char* mark, const Text& value) {
  const long position = find_text(pattern, mark);
  if (position == 0) return false;
  pattern = replaced_at(pattern, position, value);
  return true;
}

struct FormatLines {
  Text time_pattern, am_text, pm_text;
};

FormatLines read_time_lines(RunContext& context, RunFiles& names) {
  FileTable& files = context.files;
  names.format_file = open_template(context, names.format_file_name);
  FormatLines lines;
  lines.time_pattern = read_line(files, names.format_file);
  lines.am_text = read_line(files, names.format_file);
  lines.pm_text = read_line(files, names.format_file);
  close(files, names.format_file);
  names.format_file = no_file;
  return lines;
}

}  // namespace

Text make_date_text(RunContext& context, RunFiles& names) {
  // Each guarded unit below is one that the Format file trap carries out
  // again after switching to the default file.
  arm(context, Trap::format);
  const Text date = run_today(context);
  const long month_number = to_integer(read_number(left_part(date, 2)));

  FileTable& files = context.files;
  FileId file = no_file;
  guarded(context, names, [&] { file = open_template(context, names.format_file_name); });
  Text pattern;
  for (long line = 1; line <= format_time_lines + month_number; ++line) {
    guarded(context, names, [&] { pattern = read_line(files, file); });
  }
  close(files, file);
  return filled_date_pattern(pattern, date);
}

Text filled_date_pattern(const Text& pattern, const Text& date) {
  const Text day = middle_part(date, 4, 2), month = left_part(date, 2),
             short_year = middle_part(date, 9, 2), year = middle_part(date, 7, 4);
  return filled_date(pattern, {{"%2", month}, {"%1", day}, {"%3", short_year}, {"%4", year}});
}

Text make_time_text(RunContext& context, RunFiles& names, const Text& log_time) {
  Text choice = "1";
  double hour = read_number(left_part(log_time, 2));
  if (hour > 11) {
    choice = "2";
    if (hour != 12) hour -= 12;
  }
  const Text twelve_hour = middle_part(number_text(to_single(hour)), 2);
  const Text hours = left_part(log_time, 2), minutes = middle_part(log_time, 4, 2),
             seconds = right_part(log_time, 2);

  const FormatLines lines = read_time_lines(context, names);
  Text pattern = lines.time_pattern;
  bool may_fill_forever = false;
  for (const Text* value :
       {&twelve_hour, &hours, &minutes, &seconds, &lines.am_text, &lines.pm_text}) {
    may_fill_forever = may_fill_forever || value->find('%') != Text::npos;
  }
  for (int round = 0; !may_fill_forever || round < max_time_rounds; ++round) {
    int replaced = 0;
    replaced += replace_first(pattern, "%1", twelve_hour);
    replaced += replace_first(pattern, "%2", hours);
    replaced += replace_first(pattern, "%3", minutes);
    replaced += replace_first(pattern, "%4", seconds);
    if (find_text(pattern, "%5") != 0) {
      if (choice == "1") choice = lines.am_text;
      if (choice == "2") choice = lines.pm_text;
      replaced += replace_first(pattern, "%5", choice);
    }
    if (replaced == 0) break;
  }
  if (left_part(pattern, 1) == " ") pattern = right_part(pattern, 7);
  return pattern;
}

}  // namespace kestrin
