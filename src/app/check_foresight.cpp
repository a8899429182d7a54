#include "app/check_foresight.h"

#include "bulletin/compiler_check.h"
#include "bulletin/free_names_check.h"
#include "bulletin/screen_file_check.h"
#include "bulletin/written_files_check.h"
#include "capture/format_file_check.h"
#include "core/messages.h"
#include "core/panel.h"
#include "files/files.h"
#include "text/error.h"

namespace kestrin {

namespace {

void append(Findings& findings, const Findings& more) {
  findings.insert(findings.end(), more.begin(), more.end());
}

Findings foreseen(Run& run) {
  RunContext& context = run.context;
  Findings findings =
      compiler_findings(context, run.settings, run.names, program_search_of_environment());
  const Text today = run_today(context);
  const FormatFilesCheck formats = check_format_files(context, run.settings, today);
  append(findings, formats.findings);
  // A check that ended before the date text was made tries the day's date.
  const Text date = run.call.date.empty() ? today : run.call.date;
  append(findings, screen_file_findings(context, run.settings, date, formats.dates));
  append(findings, written_file_findings(context, run.settings, run.names));
  append(findings, taken_name_findings(run.settings, run.names));
  return findings;
}

// The row after everything the check wrote below the panel, where a stop
// may have left the cursor above its cause.
int row_after_output(RunContext& context) {
  Console& console = context.console;
  int last = 0;
  for (int row = context.panel_bottom_row; row <= screen_rows; ++row) {
    if (!row_text(console, row).empty()) last = row;
  }
  if (last == 0) return context.panel_bottom_row;
  locate(console, last, 1);
  put_line_break(console);
  return console.row;
}

void show_findings(RunContext& context, const Findings& findings) {
  for (const Finding& finding : findings) {
    const char* kind = finding.kind == Finding::Kind::error ? "error: " : "warning: ";
    show_cause(context.console, row_after_output(context), kind + finding.text);
    context.panel_bottom_row = context.console.row;
  }
}

// The check's own end: its sentence, the configuration on the file line,
// and for standard error the count and the first error.
void tell_errors(Run& run, const Findings& findings) {
  Console& console = run.context.console;
  const int row = console.row;
  show_status(console, msg::check_found_errors);
  show_file(console, run.names.config_file_name);
  locate(console, row, 1);
  for (const Finding& finding : findings) {
    if (finding.kind != Finding::Kind::error) continue;
    report_line(console, Text(msg::check_found_errors) + " " +
                             upper_case(run.names.config_file_name) + ": " +
                             findings_found(run.result) + "; the first: " + finding.text);
    return;
  }
}

}  // namespace

Outcome foresee_setup(Run& run, Outcome outcome) {
  RunContext& context = run.context;
  // The disk as it is, and whatever is opened on it kept in memory.
  keep_changes_in_memory(context.files);
  Findings findings;
  try {
    findings = foreseen(run);
  } catch (const RunError& error) {
    // Each look words what a run would meet; this is a failure of the look.
    findings.push_back(error_finding("the check could not look further: " + shown_cause(error)));
  }
  abandon_plan(context.files);
  for (const Finding& finding : findings) {
    if (finding.kind == Finding::Kind::error) ++run.result.check_errors;
    if (finding.kind == Finding::Kind::warning) ++run.result.check_warnings;
  }
  show_findings(context, findings);
  if (run.result.check_errors == 0) return outcome;
  tell_errors(run, findings);
  return Outcome::failed;
}

}  // namespace kestrin
