#include "bulletin/screen_file_check.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "bulletin/screen_head.h"
#include "bulletin/template_expansion.h"
#include "bulletin/token_values.h"
#include "core/configuration.h"
#include "core/data_file.h"
#include "core/messages.h"
#include "core/template_file.h"
#include "files/file_names.h"
#include "files/text_input.h"
#include "text/error.h"
#include "text/number.h"

namespace kestrin {

namespace {

// A name or a city fills the 35 characters of its last user field; the
// log's values (user number, calls, minutes, speed, times) are given room
// for more than they hold.
constexpr long longest_name = 35;
constexpr long longest_log_value = 12;

// Plain, or every opening and closing pair of the commands followed by
// brackets, each of which the bulletin doubles.
Text sample_text(long length, bool brackets) {
  Text text = brackets ? Text("[-[+[=-]+]=]]") : Text();
  text.resize(static_cast<size_t>(length), brackets ? '[' : 'W');
  return text;
}

TemplateValues sample_values(const Settings& settings, const Text& date, bool brackets) {
  CallValues call;
  call.caller_name = call.city = call.alias = sample_text(longest_name, brackets);
  call.user_number = call.calls = call.minutes = call.speed = call.logon_time = call.logoff_time =
      sample_text(longest_log_value, brackets);
  call.messages = 99999;
  call.files_downloaded = call.files_uploaded = 99999;
  call.kilobytes_downloaded = call.kilobytes_uploaded = 9999999;
  call.date = date;
  call.bulletin_entries = "999";
  DailyTotals totals;
  totals.kilobytes_downloaded = totals.kilobytes_uploaded = 99999999;
  totals.files_downloaded = totals.files_uploaded = totals.messages = totals.minutes = 999999;
  set_total_texts(totals);
  return token_values(call, totals, settings);
}

// One way of expanding every template line: its values, and how a finding
// tells it ("" for the plain caller of the run's date).
struct Trial {
  TemplateValues values;
  Text label;
};

std::vector<Trial> trials_of(const Settings& settings, const Text& date,
                             const std::vector<DateSample>& dates) {
  const TemplateValues plain = sample_values(settings, date, false);
  std::vector<Trial> trials{
      {plain, ""},
      {sample_values(settings, date, true), " with a caller's values full of brackets"}};
  std::vector<Text> tried{date};
  for (const DateSample& sample : dates) {
    if (std::find(tried.begin(), tried.end(), sample.text) != tried.end()) continue;
    tried.push_back(sample.text);
    Trial trial{plain, " with " + sample.origin};
    trial.values[Token::dte] = sample.text;
    trials.push_back(trial);
  }
  return trials;
}

Finding stops(const Text& cause, const Text& sentence) {
  return error_finding(cause + "; a run that uses it would stop with " + in_quotes(sentence));
}

// The first trial that the line fails, as a finding.
std::optional<Finding> line_finding(const Text& line, const Text& where,
                                    const std::vector<Trial>& trials) {
  for (const Trial& trial : trials) {
    try {
      const ExpandedLine expanded = expand_template_line(line, trial.values);
      if (expanded.unclosed == UnclosedCommand::none) continue;
      return stops(unclosed_cause(where + trial.label, expanded),
                   unclosed_sentence(expanded.unclosed));
    } catch (RunError& error) {
      place_cause(error, where + trial.label);
      return stops(shown_cause(error), msg::screen_lines);
    }
  }
  return std::nullopt;
}

// The reading done; a failure is what a run meets under the Screen lines
// trap, and the check of the file goes no further.
bool read_or_tell(const std::function<void()>& read, Findings& findings) {
  try {
    read();
    return true;
  } catch (const RunError& error) {
    findings.push_back(stops(shown_cause(error), msg::screen_lines));
    return false;
  }
}

long whole_lines(float count) { return count < 1 ? 0 : to_integer(floor_of(count)); }

// The template lines the head counts, each read and expanded.
void check_template_lines(FileTable& files, FileId screen, const Text& name, const ScreenHead& head,
                          const std::vector<Trial>& trials, Findings& findings) {
  const long lines = whole_lines(head.header) + whole_lines(head.entry) + whole_lines(head.footer);
  for (long n = 1; n <= lines; ++n) {
    Text line;
    if (!read_or_tell([&] { line = read_line(files, screen); }, findings)) return;
    const Text where =
        "line " + std::to_string(lines_read(files, screen)) + " of " + path_on_disk(name);
    const std::optional<Finding> found = line_finding(line, where, trials);
    if (found) findings.push_back(*found);
  }
}

// The open Screen file from its first line on.
void check_open_screen_file(FileTable& files, FileId screen, const Text& name,
                            const std::vector<Trial>& trials, Findings& findings) {
  const LackingCharacter lacking = lacking_character_of(files, screen, name);
  if (!lacking.sentence.empty()) {
    findings.push_back(stops(lacking.cause, lacking.sentence));
    return;
  }
  ScreenHead head;
  if (!read_or_tell([&] { head = read_screen_head(files, screen); }, findings)) return;
  if (!counts_are_correct(head)) {
    findings.push_back(stops(head_cause(name, head), msg::screen_head));
    return;
  }
  check_template_lines(files, screen, name, head, trials, findings);
}

void check_screen_file(FileTable& files, const Text& name, const std::vector<Trial>& trials,
                       Findings& findings) {
  FileId screen = no_file;
  try {
    screen = open_template_input(files, name);
  } catch (const RunError& error) {
    findings.push_back(stops(shown_cause(error), msg::screen_missing));
    return;
  }
  check_open_screen_file(files, screen, name, trials, findings);
  close(files, screen);
}

}  // namespace

Findings screen_file_findings(RunContext& context, const Settings& settings, const Text& date,
                              const std::vector<DateSample>& dates) {
  const std::vector<Trial> trials = trials_of(settings, date, dates);
  Findings findings;
  std::vector<Text> checked;
  for (const Text& name : list_records(settings, screen_list_file)) {
    const Text path = path_on_disk(name);
    if (std::find(checked.begin(), checked.end(), path) != checked.end()) continue;
    checked.push_back(path);
    check_screen_file(context.files, name, trials, findings);
  }
  return findings;
}

}  // namespace kestrin
