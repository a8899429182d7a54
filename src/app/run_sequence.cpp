#include "app/run_sequence.h"

#include <cstdio>
#include <functional>

#include "app/command_line.h"
#include "bulletin/bulletin_rebuild.h"
#include "bulletin/bulletin_replacement.h"
#include "bulletin/finish_run.h"
#include "bulletin/history_line.h"
#include "bulletin/template_expansion.h"
#include "capture/control_file.h"
#include "capture/date_time_text.h"
#include "capture/exclusion_list.h"
#include "capture/last_session.h"
#include "capture/last_user.h"
#include "capture/log_scan.h"
#include "capture/log_scan_state.h"
#include "core/bulletin_day.h"
#include "core/configuration.h"
#include "core/data_file.h"
#include "core/kept_days.h"
#include "core/listing_memory.h"
#include "core/messages.h"
#include "core/node_names.h"
#include "core/panel.h"
#include "core/reset.h"
#include "core/traps.h"
#include "files/dos_path.h"
#include "files/file_names.h"
#include "system/unhandled_error_report.h"
#include "text/error.h"

namespace kestrin {

namespace {

// Runs one step under the armed trap; a trap that goes on sends the run on
// with the next step.
void step(Run& run, int number, const std::function<void()>& phase) {
  run.step = number;
  guarded(run.context, phase);
}

void start_run(Run& run) {
  run.start_time = seconds_of_day(run_started(run.context));
  run.context.panel_bottom_row = 6;
  draw_panel(run.context.console);
}

// yyyy-mm-dd of the run, for readers of the history.
Text iso_today(RunContext& context) {
  const ClockReading& now = run_started(context);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
  return text;
}

Text seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// Runs that share a data file share its bulletin and all the rest: one at a
// time, whatever directory each runs from. The lock is taken before the
// state it protects is read. A directory that is not there holds nothing to
// protect yet; opening the data file reports it.
void lock_shared_state(Run& run) {
  RunContext& context = run.context;
  const DosName name = split_dos_name(context.data_file_name);
  if (name.error != 0) return;
  Disk& disk = disk_of(context.files);
  const ResolvedDirectory directory = resolve_directories(disk, name);
  if (directory.error != 0) return;
  const std::string path = directory.prefix.empty() ? "." : directory.prefix;
  const LockResult result = take_run_lock(disk, run.lock, path, run.lock_wait_seconds);
  if (result == LockResult::busy) {
    stop_with_message(context, msg::lock_busy, context.data_file_name,
                      "another run has held the lock on the directory of " +
                          path_on_disk(context.data_file_name) + " for " +
                          seconds_text(run.lock_wait_seconds) + " seconds");
  }
  if (result == LockResult::unavailable) {
    stop_with_message(context, msg::lock_unavailable, context.data_file_name, run.lock.refusal);
  }
  // The configuration was read before the lock was ours: what was learnt of
  // its directory then, the run before may have changed since.
  forget_listings(context.files);
}

// -CHECK: every step of a run, with the changes kept in memory.
void start_dry_run(RunContext& context) {
  context.dry_run = true;
  keep_changes_in_memory(context.files);
}

// -NEWDAY: the day's work of its first run, done before any call. It lists
// no call: the last user, the control file and the log are not read, and
// the session memory stays as it is.
Outcome begin_day(Run& run) {
  RunContext& context = run.context;
  Variables& variables = run.variables;
  if (variables.last_run_date == run_today(context)) {
    step(run, 18, [&] { report_day_begun(context, run.settings, variables); });
    return Outcome::completed;
  }
  step(run, 7, [&] { check_screen_file(context); });
  step(run, 12, [&] { check_statement_count(context, run.settings); });
  step(run, 14, [&] { keep_days_bulletins(context, run.settings, variables); });
  step(run, 15, [&] { run.call.date = make_date_text(context); });
  step(run, 16, [&] {
    arm(context, Trap::output);
    remove_bulletins_of_new_day(context, variables);
  });
  variables.last_run_date = run_today(context);
  variables.totals = DailyTotals{};
  set_total_texts(variables.totals);
  const EntryValues entry{run.call, variables.totals, run.settings};
  step(run, 17, [&] { rebuild_bulletin_without_entries(context, entry); });
  step(run, 18, [&] { finish_new_day(context, run.settings, variables, run.start_time); });
  return Outcome::completed;
}

// The phases in their order; a stop ends the run by throwing RunEnd, every
// other end of the run returns here.
Outcome run_phases(Run& run, const std::vector<std::string>& arguments) {
  RunContext& context = run.context;
  run.step = 1;
  start_run(run);
  const NodeArgument node = take_node_argument(arguments);
  context.node = node.node;
  context.node_given = node.node >= 0;
  const Text command_line = command_line_text(node.rest);
  run.step = 2;
  if (is_help_request(command_line) || asks_for_help(arguments)) {
    show_help(context, run.program_name);
    return Outcome::completed;
  }
  run.step = 3;
  const RunMode mode = apply_command_line(context, command_line);
  run.reset_requested = mode == RunMode::reset;
  if (mode == RunMode::check) start_dry_run(context);
  step(run, 4, [&] {
    read_configuration(context, run.settings);
    if (context.node_given) apply_node(context, run.settings, context.node);
  });
  lock_shared_state(run);
  step(run, 4, [&] { write_list_files(context, run.settings); });
  if (run.reset_requested) {
    step(run, 5, [&] { open_data_file_for_reset(context, run.settings); });
    step(run, 6, [&] { reset_variables(context, run.settings, run.variables); });
    return Outcome::completed;
  }
  step(run, 5, [&] { load_variables(context, run.settings, run.variables); });
  // What a run ended by a crash left to do after saving its listing is done
  // before anything else.
  step(run, 5, [&] { finish_kept_days(context, run.settings, run.variables); });
  step(run, 5, [&] { finish_left_effects(context, run.variables); });
  if (mode == RunMode::new_day) return begin_day(run);
  step(run, 7, [&] { check_screen_file(context); });
  if (!context.node_given &&
      (names_need_node(context, run.settings) || holds_node(run.settings.nd))) {
    step(run, 8, [&] { apply_node(context, run.settings, node_of_last_session(context)); });
  }
  step(run, 8, [&] { read_last_user(context, run.call); });
  step(run, 9, [&] {
    run.eligibility.caller_excluded =
        check_exclusion_list(context, run.settings, run.call.caller_name);
  });
  step(run, 10, [&] { read_control_file(context, run.settings, run.eligibility); });
  // A call listed already ends the run before anything is emptied or written.
  run.last_session = look_at_last_session(context, context.node_given ? context.node : any_task);
  if (run.last_session.position != 0 &&
      listed_already(run.variables.listing, run.last_session.mark)) {
    step(run, 18, [&] {
      finish_listed_call(context, run.settings, run.last_session.position);
    });
    return Outcome::completed;
  }
  step(run, 11, [&] { drop_output_on_screen_change(context, run.settings, run.variables); });
  step(run, 12, [&] { check_statement_count(context, run.settings); });
  bool started_afresh = false;
  step(run, 13, [&] { started_afresh = ensure_output_file(context, run.settings, run.variables); });
  step(run, 14, [&] { check_new_day(context, run.settings, run.variables, started_afresh); });
  step(run, 15, [&] { run.call.date = make_date_text(context); });
  step(run, 16, [&] {
    LogScan scan{context, run.settings, run.eligibility, run.variables, run.call};
    scan.early = &run.last_session;
    if (context.node_given) scan.task = context.node;
    scan_log(scan);
  });
  const EntryValues entry{run.call, run.variables.totals, run.settings};
  std::vector<Text> entry_lines;
  step(run, 17, [&] {
    entry_lines = rebuild_bulletin(context, entry, run.eligibility.control_speed);
  });
  step(run, 18, [&] {
    const Text history = context.history_file_name.empty()
                             ? Text()
                             : history_line(run.call, run.settings, iso_today(context));
    finish_run(context, run.settings, run.variables, entry_lines, history, run.start_time);
  });
  return Outcome::completed;
}

// The report has been given; a further failure while closing (a buffered
// line the disk refuses) has nothing left to add to it.
void close_after_report(FileTable& files) {
  try {
    close_all(files);
  } catch (const RunError&) {
  }
}

Outcome run_phases_to_end(Run& run, const std::vector<std::string>& arguments) {
  try {
    return run_phases(run, arguments);
  } catch (const RunEnd& end) {
    return end.outcome;
  } catch (const RunError& error) {
    report_unhandled_error(run.context.console, error.number, static_cast<unsigned>(run.step),
                           static_cast<unsigned>(error.number));
    close_after_report(run.context.files);
    return Outcome::failed;
  }
}

}  // namespace

int run_program(Run& run, const std::vector<std::string>& arguments) {
  const Outcome outcome = run_phases_to_end(run, arguments);
  release_run_lock(run.lock);
  return exit_status_of(outcome);
}

}  // namespace kestrin
