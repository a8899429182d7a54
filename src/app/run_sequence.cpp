#include "app/run_sequence.h"

#include "app/command_line.h"
#include "bulletin/bulletin_rebuild.h"
#include "bulletin/finish_run.h"
#include "capture/control_file.h"
#include "capture/date_time_text.h"
#include "capture/exclusion_list.h"
#include "capture/last_user.h"
#include "capture/log_scan.h"
#include "common/error.h"
#include "common/unhandled_error_report.h"
#include "core/bulletin_day.h"
#include "core/configuration.h"
#include "core/data_file.h"
#include "core/messages.h"
#include "core/panel.h"
#include "core/reset.h"
#include "core/traps.h"

namespace kestrin {

namespace {

const char* const run_lock_file = "kestrin.lck";

// Runs one step under the armed trap; a trap that goes on sends the run on
// with the next step.
void step(Run& run, int number, void (*phase)(Run&)) {
  run.step = number;
  guarded(run, [&] { phase(run); });
}

void start_run(Run& run) {
  run.start_time = time_of_day(run.clock);
  run.panel_bottom_row = 6;
  draw_panel(run.console);
}

// Runs that share a directory share its files: one at a time.
void lock_directory(Run& run) {
  const LockResult result = take_run_lock(run.lock, run_lock_file, run.lock_wait_seconds);
  if (result == LockResult::busy) stop_with_message(run, msg::lock_busy, run_lock_file);
  if (result == LockResult::unavailable) stop_with_message(run, msg::lock_unavailable, run_lock_file);
}

void make_date(Run& run) { run.call.dte = make_date_text(run); }

void run_phases(Run& run, const std::vector<std::string>& arguments) {
  run.step = 1;
  start_run(run);
  const Text command_line = command_line_text(arguments);
  run.step = 2;
  if (is_help_request(command_line) || asks_for_help(arguments)) show_help(run);
  run.step = 3;
  apply_command_line(run, command_line);
  lock_directory(run);
  step(run, 4, read_configuration);
  step(run, 5, load_variables);
  if (run.reset_requested) step(run, 6, reset_variables);
  step(run, 7, check_screen_file);
  step(run, 8, read_last_user);
  step(run, 9, check_exclusion_list);
  step(run, 10, read_control_file);
  step(run, 11, drop_output_on_screen_change);
  step(run, 12, check_statement_count);
  step(run, 13, ensure_output_file);
  step(run, 14, check_new_day);
  step(run, 15, make_date);
  step(run, 16, scan_log);
  step(run, 17, rebuild_bulletin);
  step(run, 18, finish_run);
}

// The report has been given; a further failure while closing (a buffered
// line the disk refuses) has nothing left to add to it.
void close_after_report(Run& run) {
  try {
    close_all(run.files);
  } catch (const RunError&) {
  }
}

int run_phases_to_end(Run& run, const std::vector<std::string>& arguments) {
  try {
    run_phases(run, arguments);
    return 0;
  } catch (const RunEnd& end) {
    return end.status;
  } catch (const RunError& error) {
    report_unhandled_error(run.console, error.number, static_cast<unsigned>(run.step),
                           static_cast<unsigned>(error.number));
    close_after_report(run);
    return 1;
  }
}

}  // namespace

int run_program(Run& run, const std::vector<std::string>& arguments) {
  const int status = run_phases_to_end(run, arguments);
  release_run_lock(run.lock);
  return status;
}

}  // namespace kestrin
