#include "app/run_sequence.h"

#include <cstdio>
#include <functional>

#include "app/check_foresight.h"
#include "app/command_line.h"
#include "app/run_result.h"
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
#include "core/run_commit.h"
#include "core/traps.h"
#include "files/dos_path.h"
#include "files/file_names.h"
#include "system/unhandled_error_report.h"
#include "text/error.h"

namespace kestrin {

namespace {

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
  const Text& data_file = run.names.data_file_name;
  const DosName name = split_dos_name(data_file);
  if (name.error != 0) return;
  Disk& disk = disk_of(context.files);
  const ResolvedDirectory directory = resolve_directories(disk, name);
  if (directory.error != 0) return;
  const std::string path = directory.prefix.empty() ? "." : directory.prefix;
  const LockResult result = take_run_lock(disk, run.lock, path, run.lock_wait_seconds);
  if (result == LockResult::busy) {
    stop_with_message(context, msg::lock_busy, data_file,
                      "another run has held the lock on the directory of " +
                          path_on_disk(data_file) + " for " + seconds_text(run.lock_wait_seconds) +
                          " seconds");
  }
  if (result == LockResult::unavailable) {
    stop_with_message(context, msg::lock_unavailable, data_file, run.lock.refusal);
  }
  // The configuration was read before the lock was ours: what was learnt of
  // its directory then, the run before may have changed since.
  doubt_listings(context.files);
}

// The steps of the run, for the tables below. Each takes the run's records
// it reads and writes from the run.

void take_node_and_command_line(Run& run) {
  start_run(run);
  const NodeArgument node = take_node_argument(run.arguments);
  run.settings.node = node.node;
  run.settings.node_given = node.node >= 0;
  run.command_line = command_line_text(node.rest);
}

bool asks_help(Run& run) {
  return is_help_request(run.command_line) || asks_for_help(run.arguments);
}

// What the command line asks for, and the default file names. -CHECK:
// every step of a run, with the changes kept in memory.
void read_command_line(Run& run) {
  run.mode = apply_command_line(run.names, run.command_line);
  run.reset_requested = run.mode == RunMode::reset;
  if (run.mode != RunMode::check) return;
  run.context.dry_run = true;
  keep_changes_in_memory(run.context.files);
}

void read_configuration_of_node(Run& run) {
  read_configuration(run.context, run.settings, run.names);
  if (run.settings.node_given) apply_node(run.settings, run.names, run.settings.node);
}

bool resets(Run& run) { return run.mode == RunMode::reset; }
bool begins_day(Run& run) { return run.mode == RunMode::new_day; }

void take_new_day_steps(Run& run);

// LG, LU, CF or ND holds the node, and -NODE gave none.
bool needs_node_of_log(Run& run) {
  const Settings& settings = run.settings;
  return !settings.node_given && (names_need_node(settings, run.names) || holds_node(settings.nd));
}

void take_node_of_log(Run& run) {
  apply_node(run.settings, run.names, node_of_last_session(run.context, run.settings, run.names));
}

void check_exclusion(Run& run) {
  run.eligibility.caller_excluded =
      check_exclusion_list(run.context, run.settings, run.call.caller_name);
}

// A call listed already ends the run before anything is emptied or written.
// The answer must be sure: a log that cannot be read stops the run.
void look_at_log(Run& run) {
  arm(run.context, Trap::log);
  const int task = run.settings.node_given ? run.settings.node : any_task;
  run.last_session = look_at_last_session(run.context.files, run.names.log_file_name, task);
}

// The mark the listing memory holds of the log's last session, if any.
const SessionMark* remembered_last_session(Run& run) {
  if (run.last_session.position == 0) return nullptr;
  return examined_mark(run.variables.listing, run.last_session.mark);
}

bool is_listed_already(Run& run) { return remembered_last_session(run) != nullptr; }

void finish_examined_call(Run& run) {
  finish_listed_call(run.context, run.settings, run.names, run.last_session.position,
                     remembered_last_session(run)->listed);
}

// Nobody to list: what the scan examined is remembered (and a day begun is
// completed), then the run ends with the last session's sentence.
[[noreturn]] void end_listing_nobody(Run& run, bool examined) {
  const SessionOutcome& last = run.scan.last;
  finish_listing_nobody(run.context, run.settings, run.names, run.variables, run.call, examined);
  stop_with_message(run.context, last.message, run.names.log_file_name, last.cause, last.cursor,
                    Outcome::nobody_listed);
}

void scan_the_log(Run& run) {
  LogScan scan{run.context, run.settings, run.names, run.eligibility, run.variables, run.call};
  scan.early = &run.last_session;
  if (run.settings.node_given) scan.task = run.settings.node;
  const std::vector<SessionMark> known = run.variables.listing.sessions;
  run.scan = scan_log(scan);
  if (run.scan.last.listed) return;
  if (run.scan.caught_up.empty()) end_listing_nobody(run, run.variables.listing.sessions != known);
  // The calls before it are listed all the same.
  note_below_panel(run.context, run.scan.last.cause);
}

// What the rebuild lists: the caught-up calls, then the last one's.
Listing listing_of(Run& run) {
  std::vector<EntryValues> entries;
  for (CaughtUpCall& caught : run.scan.caught_up) {
    entries.push_back({caught.call, caught.totals, run.settings});
  }
  if (run.scan.last.listed) entries.push_back({run.call, run.variables.totals, run.settings});
  const EntryValues around{entries.back().call, run.variables.totals, run.settings};
  return {entries, around};
}

void rebuild(Run& run) {
  const Text* control_speed = run.scan.last.listed ? &run.eligibility.control_speed : nullptr;
  run.entry_lines = rebuild_bulletin(run.context, run.names, listing_of(run), control_speed);
}

void finish(Run& run) {
  std::vector<Text> histories;
  const Text today = iso_today(run.context);
  std::vector<ListedCall> listed;
  for (const CaughtUpCall& caught : run.scan.caught_up) {
    histories.push_back(history_line(caught.call, run.settings, today));
    listed.push_back(listed_call(caught.call, run.settings));
  }
  if (run.scan.last.listed) {
    histories.push_back(history_line(run.call, run.settings, today));
    listed.push_back(listed_call(run.call, run.settings));
  }
  // Kept by the record of a run that stops once its listing counts.
  run.result.listed = listed;
  finish_run(run.context, run.settings, run.names, run.variables, run.entry_lines, histories,
             run.start_time);
}

// From here on the run's changes are planned in memory and made real in one
// step at its end; -CHECK keeps them there.
void plan_changes(Run& run) {
  const bool bulletin = !run.names.output_file_name.empty();
  begin_run_plan(run.context, run.names,
                 bulletin ? new_bulletin_of(run.settings, run.names) : Text());
}

// -NEWDAY's steps.

bool day_begun(Run& run) { return run.variables.last_run_date == run_today(run.context); }

// The day's variables, and its bulletin without entries.
void rebuild_new_day(Run& run) {
  Variables& variables = run.variables;
  variables.last_run_date = run_today(run.context);
  variables.totals = DailyTotals{};
  set_total_texts(variables.totals);
  const EntryValues entry{run.call, variables.totals, run.settings};
  rebuild_bulletin_without_entries(run.context, run.names, entry);
}

constexpr const char* no_trap = "none: nothing can fail";
constexpr const char* format_trap = "Format (falls back to `kestrin.for`)";

// The run table of docs/design.md, which a test holds against it.
const RunStep run_table[] = {
    {1, "start: the panel, the node given with `-NODE`", no_trap, take_node_and_command_line},
    {2, "help request (`/?`, `-h`, `--help`): the help text; ends the run", no_trap,
     [](Run& run) { show_help(run.context, run.program_name); }, asks_help, true},
    {3, "command line (`-RESET`, `-CHECK`, `-NEWDAY`) and the default file names", no_trap,
     read_command_line},
    {4, "read the configuration, and put in the node given", "config", read_configuration_of_node},
    {0, "take the lock on the data file's directory", "not guarded: stops with its own sentences",
     lock_shared_state},
    {4, "write the list files", "config",
     [](Run& run) { write_list_files(run.context, run.settings, run.names); }},
    {0, "`-RESET`: its changes planned in memory from here on", no_trap, plan_changes, resets},
    {5, "`-RESET`: open the data file, derive the bulletin's names", "data file",
     [](Run& run) { open_data_file_for_reset(run.context, run.settings, run.names); }, resets},
    {6,
     "`-RESET`: reset the variables, remove the bulletin and the control file, all in one "
     "step; ends the run",
     "log, then one reset-step trap per removal; output and data file while it commits",
     [](Run& run) { reset_variables(run.context, run.settings, run.names, run.variables); }, resets,
     true},
    {5, "load the KESTRIN variables, the rotation, the listing memory", "data file",
     [](Run& run) { load_variables(run.context, run.settings, run.names, run.variables); }},
    {5, "finish the moves of kept days (KD) a run ended in the middle of",
     "data file; kept days while a move is made",
     [](Run& run) { finish_kept_days(run.context, run.settings, run.variables); }},
    {5,
     "finish what the run before had noted and not made: its moves and removals, an older "
     "version's bulletin replacement, its history lines",
     "as before; output while moving, the late history trap while appending (goes on)",
     [](Run& run) { finish_left_effects(run.context, run.settings, run.names, run.variables); }},
    {0, "the run's changes planned in memory from here on, made real in one step at its end",
     no_trap, plan_changes},
    {0, "`-NEWDAY`: the steps of the table below; ends the run", "those of its steps",
     take_new_day_steps, begins_day, true},
    {7, "the Screen file exists", "Screen",
     [](Run& run) { check_screen_file(run.context, run.names); }},
    {8, "the node of the log's last session, where LG, LU, CF or ND holds `{node}` and `-NODE` "
        "gave none",
     "log", take_node_of_log, needs_node_of_log},
    {8, "last user record", "last user",
     [](Run& run) { read_last_user(run.context, run.names, run.call); }},
    {9, "exclusion list", "last user", check_exclusion},
    {10, "control file", "control file",
     [](Run& run) { read_control_file(run.context, run.settings, run.names, run.eligibility); }},
    {10, "early look at the log's last session", "log", look_at_log},
    {18,
     "a session examined already: the list files removed, a compile if the compiled bulletin "
     "is behind; ends the run",
     "Screen lines", finish_examined_call, is_listed_already, true},
    {11,
     "Screen file changed: the bulletin goes (the kept days moved on first on a new day, with "
     "KD)",
     "control file, kept days, output while deleting",
     [](Run& run) {
       drop_output_on_screen_change(run.context, run.settings, run.names, run.variables);
     }},
    {12, "statement count", "none: a check, no file",
     [](Run& run) { check_statement_count(run.context, run.settings, run.names); }},
    {13,
     "bulletin missing: start the day afresh (the kept days moved on first on a new day, "
     "with KD)",
     "missing output for the look, output for the opening, kept days",
     [](Run& run) { ensure_output_file(run.context, run.settings, run.names, run.variables); }},
    {14, "new day: keep the bulletins (KD), the bulletin goes, zero the totals",
     "new day, kept days, output, new-day rewrite",
     [](Run& run) {
       check_new_day(run.context, run.settings, run.names, run.variables);
     }},
    {15, "date text", format_trap,
     [](Run& run) { run.call.date = make_date_text(run.context, run.names); }},
    {16,
     "log scan: the sessions since the last one examined (the catch-up), then the last one; a "
     "run whose sessions list nobody remembers them, completes a day begun and ends here",
     "Format for its start, then log; those of the finish of a run that lists nobody",
     scan_the_log},
    {17, "rebuild the bulletin with the new entries into `callers2.mec` beside it, on the disk",
     "log (speed fallback), Screen lines, old bulletin, output", rebuild},
    {18,
     "finish: list files removed, control file used up, `callers2.mec` in the bulletin's "
     "place, the plan made real with the listing in one step, the history lines (HI), the "
     "compiler, the report",
     "Screen lines; output while the plan's files are made and moved; data file while the "
     "listing is saved; late history while the lines are appended (goes on, and the run ends "
     "with it once compiled)",
     finish},
};

// -NEWDAY: the day's work of its first run, done before any call. It lists
// no call: the last user, the control file and the log are not read, and
// the session memory stays as it is.
const RunStep new_day_table[] = {
    {18,
     "a day begun already: the list files removed, a compile if the compiled bulletin is "
     "behind; ends the run",
     "Screen lines",
     [](Run& run) { report_day_begun(run.context, run.settings, run.names, run.variables); },
     day_begun, true},
    {7, "the Screen file exists", "Screen",
     [](Run& run) { check_screen_file(run.context, run.names); }},
    {12, "statement count", "none: a check, no file",
     [](Run& run) { check_statement_count(run.context, run.settings, run.names); }},
    {14, "keep the bulletins of the days before (KD)", "kept days",
     [](Run& run) { keep_days_bulletins(run.context, run.settings, run.variables); }},
    {15, "date text", format_trap,
     [](Run& run) { run.call.date = make_date_text(run.context, run.names); }},
    {16,
     "remove the bulletin of the day before under the fixed names `callers.mec` and "
     "`callers.bbs`, where they are not the run's own",
     "output",
     [](Run& run) {
       arm(run.context, Trap::output);
       remove_bulletins_of_new_day(run.context, run.names, run.variables);
     }},
    {17, "the day's variables (today, totals 0); header and footer alone into `callers2.mec`",
     "Screen lines, output while it is created", rebuild_new_day},
    {18,
     "finish: list files removed, `callers2.mec` in the bulletin's place and the day's "
     "variables saved in one step, the compiler, the report; the control file stays",
     "Screen lines; output while the plan's files are made and moved; data file while the "
     "variables are saved",
     [](Run& run) {
       finish_new_day(run.context, run.settings, run.names, run.variables, run.start_time);
     }},
};

// The steps in their order. A step of its own runs under the armed trap; a
// trap that goes on sends the run on with the next step. A stop ends the
// run by throwing RunEnd.
void take_steps(Run& run, std::span<const RunStep> steps) {
  for (const RunStep& step : steps) {
    if (step.applies != nullptr && !step.applies(run)) continue;
    if (step.number == 0) {
      step.run(run);
    } else {
      run.step = step.number;
      guarded(run.context, run.names, [&] { step.run(run); });
    }
    if (step.ends) return;
  }
}

void take_new_day_steps(Run& run) { take_steps(run, new_day_table); }

// The report has been given; a further failure while closing (a buffered
// line the disk refuses) has nothing left to add to it.
void close_after_report(FileTable& files) {
  try {
    close_all(files);
  } catch (const RunError&) {
  }
}

// Every end of the run but a stop returns from the steps.
Outcome outcome_of_steps(Run& run) {
  try {
    take_steps(run, run_table);
    return Outcome::completed;
  } catch (const RunEnd& end) {
    return end.outcome;
  } catch (const RunError& error) {
    report_unhandled_error(run.context.console, error.number, static_cast<unsigned>(run.step),
                           static_cast<unsigned>(error.number));
    close_after_report(run.context.files);
    return Outcome::failed;
  }
}

// A failure that waited for the bulletin (a history line) ends the run now.
Outcome with_deferred_stop(Run& run, Outcome outcome) {
  if (outcome == Outcome::failed) return outcome;
  try {
    stop_if_deferred(run.context);
  } catch (const RunEnd& end) {
    return end.outcome;
  }
  return outcome;
}

Outcome run_steps_to_end(Run& run) {
  const Outcome outcome = with_deferred_stop(run, outcome_of_steps(run));
  // A plan that the run did not make real leaves nothing behind.
  abandon_plan(run.context.files);
  // A check that got to the run's end foresees the other days of the setup.
  if (run.context.dry_run && outcome != Outcome::failed) return foresee_setup(run, outcome);
  return outcome;
}

}  // namespace

std::span<const RunStep> run_steps() { return run_table; }
std::span<const RunStep> new_day_steps() { return new_day_table; }

int run_program(Run& run, const std::vector<std::string>& arguments) {
  run.arguments = arguments;
  const Outcome outcome = run_steps_to_end(run);
  release_run_lock(run.lock);
  settle_run_result(run, outcome);
  return exit_status_of(outcome);
}

}  // namespace kestrin
