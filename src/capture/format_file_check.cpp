/*
 * Tries the Format files a run could use and gathers findings and sample dates from them. The
 * screen and format lists give the names; each file is opened, tested for a lacking character and
 * read line by line, and its reading is merged into one result. The default file comes last, and
 * only when something leads to it: no names at all, its own name among them, or a file that does
 * not open. An error on opening a file or reading a line becomes a finding, so the check goes on.
 */
#include "capture/format_file_check.h"

#include <algorithm>

#include "capture/date_time_text.h"
#include "core/configuration.h"
#include "core/data_file.h"
#include "core/messages.h"
#include "core/template_file.h"
#include "files/file_names.h"
#include "files/text_input.h"
#include "text/error.h"

namespace kestrin {

namespace {

// The Format file a run falls back to when it cannot open its own.
const Text default_format_file = "kestrin.for";

constexpr const char* month_names[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// The Format files the rotation can pick, each once; none without FM.
std::vector<Text> rotation_format_files(const Settings& settings) {
  const std::vector<Text> screens = list_records(settings, screen_list_file);
  std::vector<Text> names;
  const auto add = [&names](const Text& name) {
    // Names are compared by their path on disk, so two spellings of one file give one check.
    const auto same = [&name](const Text& other) {
      return path_on_disk(other) == path_on_disk(name);
    };
    if (std::none_of(names.begin(), names.end(), same)) names.push_back(name);
  };
  for (const Text& format : list_records(settings, format_list_file)) {
    if (format != format_after_screen) {
      add(format);
      continue;
    }
    for (const Text& screen : screens) add(format_file_after_screen(screen));
  }
  return names;
}

// The months whose date pattern is missing from the first line that is.
Text months_from(long missing_line) {
  const long first = missing_line - format_time_lines;
  if (first <= 1) return "";
  if (first == 12) return " in December";
  return Text(" in the months from ") + month_names[first - 1] + " to December";
}

Text what_is_missing(long missing_line) {
  if (missing_line <= format_time_lines) return "has no time pattern, AM and PM text";
  return Text("has no date pattern for ") + month_names[missing_line - format_time_lines - 1];
}

// What one file gave; open_cause is set only when opened stays false.
struct FormatReading {
  bool opened = false;
  Text open_cause;  // why it could not be opened
  Findings findings;
  std::vector<DateSample> dates;
};

Finding short_file(const Text& name, long missing_line, const RunError& error) {
  return error_finding(path_on_disk(name) + " " + what_is_missing(missing_line) + ": " +
                       shown_cause(error) + "; a run that uses it" + months_from(missing_line) +
                       " would stop with " + in_quotes(msg::bad_format_file));
}

// Every line a year of runs reads, and the date text of each month.
void read_lines(FileTable& files, FileId file, const Text& name, const Text& today,
                FormatReading& reading) {
  for (long line = 1; line <= format_file_lines; ++line) {
    Text text;
    try {
      text = read_line(files, file);
    } catch (const RunError& error) {
      reading.findings.push_back(short_file(name, line, error));
      // A line that fails ends the reading, so one short file gives one finding; the dates of the
      // months before it are kept.
      return;
    }
    const long month = line - format_time_lines;
    if (month < 1) continue;
    // Today's month is swapped for this one: "03-15-2024" gives "07-15-2024" for month 7.
    const Text date = (month < 10 ? "0" : "") + std::to_string(month) + today.substr(2);
    reading.dates.push_back(
        {filled_date_pattern(text, date),
         Text(month_names[month - 1]) + "'s date pattern of " + path_on_disk(name)});
  }
}

FormatReading read_format_file(FileTable& files, const Text& name, const Text& today) {
  FormatReading reading;
  FileId file = no_file;
  try {
    file = open_template_input(files, name);
  } catch (const RunError& error) {
    reading.open_cause = shown_cause(error);
    return reading;
  }
  reading.opened = true;
  const LackingCharacter lacking = lacking_character_of(files, file, name);
  // A file with a lacking character gets that one finding and no dates; its lines are not read.
  if (!lacking.sentence.empty()) {
    reading.findings.push_back(error_finding(
        lacking.cause + "; a run that uses it would stop with " + in_quotes(lacking.sentence)));
  } else {
    read_lines(files, file, name, today, reading);
  }
  close(files, file);
  return reading;
}

void take(FormatFilesCheck& check, FormatReading& reading) {
  check.findings.insert(check.findings.end(), reading.findings.begin(), reading.findings.end());
  check.dates.insert(check.dates.end(), reading.dates.begin(), reading.dates.end());
}

}  // namespace

FormatFilesCheck check_format_files(RunContext& context, const Settings& settings,
                                    const Text& today) {
  FormatFilesCheck check;
  const std::vector<Text> names = rotation_format_files(settings);
  bool falls_back = names.empty();
  for (const Text& name : names) {
    if (name == default_format_file || path_on_disk(name) == path_on_disk(default_format_file)) {
      // Put off to the end, so that the default file is read once however many ways lead to it.
      falls_back = true;
      continue;
    }
    FormatReading reading = read_format_file(context.files, name, today);
    if (!reading.opened) {
      check.findings.push_back(warning_finding(reading.open_cause + "; a run that picks " + name +
                                               " uses " + default_format_file));
      falls_back = true;
    }
    take(check, reading);
  }
  if (!falls_back) return check;
  FormatReading reading = read_format_file(context.files, default_format_file, today);
  if (!reading.opened) {
    // An error, where the other files gave a warning: nothing is left to fall back to.
    check.findings.push_back(error_finding(reading.open_cause + "; a run that needs " +
                                           default_format_file + " would stop with " +
                                           in_quotes(msg::bad_format_file)));
  }
  take(check, reading);
  return check;
}

}  // namespace kestrin
