#include "bulletin/finish_run.h"

#include <cstdio>
#include <cstring>

#include "bulletin/bulletin_rebuild.h"
#include "bulletin/bulletin_replacement.h"
#include "bulletin/compiler_command.h"
#include "bulletin/compiler_report.h"
#include "bulletin/elapsed_time.h"
#include "bulletin/history_append.h"
#include "bulletin/history_line.h"
#include "core/configuration.h"
#include "core/data_file.h"
#include "core/messages.h"
#include "core/panel.h"
#include "core/run_commit.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/file_services.h"
#include "files/file_stamp.h"
#include "system/colours.h"
#include "system/command_interpreter.h"

namespace kestrin {

namespace {

// Created afresh and deleted: the control file serves one run only.
void use_up_control_file(RunContext& context, const RunFiles& names) {
  create_text_output(context.files, names.control_file_name);
  close_all(context.files);
  delete_files(context.files, names.control_file_name);
}

// Row 6 blanked in black with the cursor hidden, for the compiler's output.
void clear_below_panel(RunContext& context) {
  Console& console = context.console;
  locate(console, context.panel_bottom_row, 1);
  hide_cursor(console);
  set_colour(console, colour::black, colour::black);
  put_text(console, " ");
  put_line_break(console);
  locate(console, context.panel_bottom_row, 1);
}

Text seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// Why the compiled bulletin is not the new one; empty when it is.
Text compile_problem(const RunContext& context, const Text& command, const CommandEnd& end,
                     const FileStamp& before, const FileStamp& after) {
  const Text run = "\"" + command + "\"";
  const Text interpreter = interpreter_of(context.comspec);
  switch (end.how) {
    case CommandEnd::How::timed_out:
      return run + " had not ended after " + seconds_text(context.compiler_time_limit) +
             (context.compiler_time_limit == 1 ? " second" : " seconds") +
             " and was ended with its process group";
    case CommandEnd::How::signalled:
      return run + " was ended by signal " + std::to_string(end.code) + " (" +
             strsignal(end.code) + ")";
    case CommandEnd::How::exited:
      break;
  }
  // A POSIX shell answers these when it cannot run the command at all.
  if (is_posix_shell(interpreter) && (end.code == 126 || end.code == 127)) {
    return interpreter + " could not run " + run + " (status " + std::to_string(end.code) + ")";
  }
  if (end.code != 0) return run + " ended with status " + std::to_string(end.code);
  const Text error = compiler_error(end.output);
  if (!error.empty()) return run + " reported an error: " + error;
  if (!after.exists) return run + " wrote no " + after.path;
  if (after.same_file_state(before)) {
    return after.path + " is unchanged since before " + run + " ran";
  }
  return {};
}

Text completion_report(const RunContext& context, double start_time) {
  const long hundredths = elapsed_hundredths(start_time, time_of_day(context.clock));
  return join(join(join(msg::job_completed, hundredths_text(hundredths)), " "), "seconds.");
}

// Runs the compiler on the bulletin below the panel; a compile that leaves
// no new compiled bulletin stops the run. The row its output left the
// cursor on.
int compile_bulletin(RunContext& context, const Settings& settings, const RunFiles& names) {
  clear_below_panel(context);
  const Text command = compiler_command(context, settings, names);
  Console& console = context.console;
  show_status(console, msg::compiling);
  show_file(console, names.output_file_name);
  locate(console, context.panel_bottom_row, 1);
  const FileStamp before = stamp_of(disk_of(context.files), names.compiled_file_name);
  // The compiler changes the directory behind the file layer's back.
  doubt_listings(context.files);
  const CommandEnd end =
      run_command_line(console, context.comspec, command, context.compiler_time_limit);
  const int compiler_end_row = console.row;
  // The bulletin source stays replaced: the next run compiles it again.
  const Text problem =
      compile_problem(context, command, end, before, stamp_of(disk_of(context.files), names.compiled_file_name));
  if (!problem.empty()) {
    stop_with_message(context, msg::not_compiled, names.compiled_file_name, problem,
                      CursorAfterStop::below_cause);
  }
  return compiler_end_row;
}

// Lines below the panel as they are, bytes of the PC character set and
// MECCA tokens alike; later output goes below them.
void show_below_panel(RunContext& context, const std::vector<Text>& lines) {
  Console& console = context.console;
  locate(console, free_row_below_panel(context), 1);
  set_colour(console, colour::light_grey, colour::black);
  for (const Text& line : lines) {
    put_text(console, line);
    put_line_break(console);
  }
  context.panel_bottom_row = console.row;
}

// What a dry run found, in place of the compiler's run: the entry a run
// would add and the command it would compile the bulletin with.
void report_check(RunContext& context, const Settings& settings, const RunFiles& names,
                  const std::vector<Text>& entry_lines, const std::vector<Text>& histories) {
  const bool one = histories.size() <= 1;
  std::vector<Text> lines{(one ? "The entry this call would add to " : "The entries these calls would add to ") +
                          path_on_disk(names.output_file_name) + ":"};
  lines.insert(lines.end(), entry_lines.begin(), entry_lines.end());
  if (!histories.empty() && !names.history_file_name.empty()) {
    lines.push_back((one ? "The line it would add to " : "The lines they would add to ") +
                    path_on_disk(names.history_file_name) + ":");
    lines.insert(lines.end(), histories.begin(), histories.end());
  }
  lines.push_back("The bulletin would then be compiled with: " +
                  compiler_command(context, settings, names));
  lines.push_back(defaults_in_force(settings));
  show_below_panel(context, lines);
  show_status(context.console, msg::check_completed);
  show_file(context.console, names.output_file_name);
  locate(context.console, context.panel_bottom_row, 1);
}

void remove_list_files(FileTable& files) {
  delete_files(files, format_list_file);
  delete_files(files, screen_list_file);
  delete_files(files, exclusion_list_file);
}

// The history's notes for the calls' lines, after those an earlier run
// left; none without a history file.
std::vector<Text> history_notes(FileTable& files, const RunFiles& names,
                                const Variables& variables, const std::vector<Text>& histories) {
  std::vector<Text> notes = variables.history_left;
  if (names.history_file_name.empty()) return notes;
  for (const Text& history : histories) {
    const std::vector<Text> more = history_effects(files, names, utf8_history_line(history), notes);
    notes.insert(notes.end(), more.begin(), more.end());
  }
  return notes;
}

// callers2.mec, written whole, takes the bulletin's place in the plan, and
// the plan is made real with the history's notes; then the lines go into
// the history. The old bulletin is never deleted first: the rename replaces
// it in one step.
void replace_bulletin_and_commit(RunContext& context, const Settings& settings,
                                 const RunFiles& names, Variables& variables,
                                 const std::vector<Text>& notes) {
  arm(context, Trap::screen_lines);
  close_all(context.files);
  replace_file(context.files, new_bulletin_of(settings, names), names.output_file_name);
  commit_plan(context, names, variables, notes);
  // Once the bulletin lists the calls, and under the lock.
  append_history(context, names, notes);
  arm(context, Trap::screen_lines);
}

// A bulletin whose compiled form is missing or older: a run ended before
// its compile, or whose compile failed, leaves it so.
bool compiled_is_stale(FileTable& files, const RunFiles& names) {
  return file_exists(files, names.output_file_name) &&
         missing_or_older(files, names.compiled_file_name, names.output_file_name);
}

void compile_and_report(RunContext& context, const Settings& settings, const RunFiles& names,
                        double start_time) {
  const int compiler_end_row = compile_bulletin(context, settings, names);
  show_status(context.console, completion_report(context, start_time));
  locate(context.console, compiler_end_row, 1);
}

}  // namespace

void finish_run(RunContext& context, const Settings& settings, const RunFiles& names,
                Variables& variables, const std::vector<Text>& entry_lines,
                const std::vector<Text>& histories, double start_time) {
  // The Screen lines trap, as the rebuild's last template line left it.
  arm(context, Trap::screen_lines);
  FileTable& files = context.files;
  close_all(files);
  remove_list_files(files);
  use_up_control_file(context, names);
  const std::vector<Text> notes = history_notes(files, names, variables, histories);
  replace_bulletin_and_commit(context, settings, names, variables, notes);
  if (context.dry_run) {
    report_check(context, settings, names, entry_lines, histories);
    return;
  }
  compile_and_report(context, settings, names, start_time);
}

void finish_new_day(RunContext& context, const Settings& settings, const RunFiles& names,
                    Variables& variables, double start_time) {
  arm(context, Trap::screen_lines);
  FileTable& files = context.files;
  close_all(files);
  // The control file is the next call's: it stays.
  remove_list_files(files);
  replace_bulletin_and_commit(context, settings, names, variables, variables.history_left);
  compile_and_report(context, settings, names, start_time);
}

void finish_listing_nobody(RunContext& context, const Settings& settings, const RunFiles& names,
                           Variables& variables, CallValues& call, bool examined) {
  if (context.dry_run || (!examined && !variables.day_begun)) return;
  if (variables.day_begun) {
    variables.last_run_date = run_today(context);
    set_total_texts(variables.totals);
    rebuild_bulletin_without_entries(context, names, EntryValues{call, variables.totals, settings});
  }
  if (!variables.day_begun) {
    commit_plan(context, names, variables, variables.history_left);
    append_history(context, names, variables.history_left);
    return;
  }
  replace_bulletin_and_commit(context, settings, names, variables, variables.history_left);
  context.panel_bottom_row = compile_bulletin(context, settings, names);
}

void report_day_begun(RunContext& context, const Settings& settings, const RunFiles& names,
                      const Variables& variables) {
  arm(context, Trap::screen_lines);
  FileTable& files = context.files;
  close_all(files);
  remove_list_files(files);
  carry_out_plan_unnoted(context);
  Text cause = path_on_disk(names.data_file_name) + " holds the day of " + variables.last_run_date +
               " already";
  // A -NEWDAY ended before its compile (or whose compile failed) has it
  // made by the next, as a rerun for a call listed already does.
  if (compiled_is_stale(files, names)) {
    context.panel_bottom_row = compile_bulletin(context, settings, names);
    cause += "; " + path_on_disk(names.output_file_name) + " was compiled again, as " +
             path_on_disk(names.compiled_file_name) + " was missing or older";
  } else {
    cause += "; nothing was changed";
  }
  show_status(context.console, msg::day_begun);
  show_file(context.console, names.data_file_name);
  tell_cause(context, msg::day_begun, names.data_file_name, cause, Outcome::completed);
}

void finish_listed_call(RunContext& context, const Settings& settings, const RunFiles& names,
                        long session_start, bool listed) {
  arm(context, Trap::screen_lines);
  FileTable& files = context.files;
  close_all(files);
  remove_list_files(files);
  carry_out_plan_unnoted(context);
  Text cause = "the session at byte " + std::to_string(session_start) + " of " +
               path_on_disk(names.log_file_name) +
               (listed ? " is in " + path_on_disk(names.output_file_name) + " already"
                       : " was examined already, and lists nobody");
  const bool stale = compiled_is_stale(files, names);
  if (stale && context.dry_run) {
    cause += "; a run would compile it, as " + path_on_disk(names.compiled_file_name) +
             " is missing or older, with: " + compiler_command(context, settings, names);
  } else if (stale) {
    // The cause goes below what the compiler wrote.
    context.panel_bottom_row = compile_bulletin(context, settings, names);
    cause += "; it was compiled again, as " + path_on_disk(names.compiled_file_name) +
             " was missing or older";
  } else {
    cause += "; nothing was changed";
  }
  show_status(context.console, msg::listed_already);
  show_file(context.console, names.log_file_name);
  tell_cause(context, msg::listed_already, names.log_file_name, cause, Outcome::completed);
}

}  // namespace kestrin
