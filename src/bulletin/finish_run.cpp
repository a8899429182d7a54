#include "bulletin/finish_run.h"

#include <cstdio>
#include <cstring>

#include "bulletin/bulletin_rebuild.h"
#include "bulletin/elapsed_time.h"
#include "common/colours.h"
#include "common/command_interpreter.h"
#include "common/file_names.h"
#include "common/file_services.h"
#include "common/file_stamp.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "core/panel.h"
#include "core/traps.h"

namespace kestrin {

namespace {

// Created afresh and deleted: the control file serves one run only.
void use_up_control_file(RunContext& context) {
  create_text_output(context.files, context.control_file_name);
  close_all(context.files);
  delete_files(context.files, context.control_file_name);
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

// The bulletin's name as the compiler is given it: for a POSIX shell the
// file as it is on disk, one word however it is written; for an interpreter
// given "/C" as the configuration writes it, as on DOS.
Text bulletin_argument(const RunContext& context) {
  if (!is_posix_shell(interpreter_of(context.comspec))) return context.output_file_name;
  return shell_word(path_on_disk(context.output_file_name));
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

}  // namespace

void finish_run(RunContext& context, const Settings& settings, double start_time) {
  // The Screen lines trap, as the rebuild's last template line left it.
  arm(context, Trap::screen_lines);
  FileTable& files = context.files;
  close_all(files);
  // The old bulletin is not deleted first: the new one replaces it in one
  // step below, so a failure on the way leaves the old bulletin in place.
  delete_files(files, format_list_file);
  delete_files(files, screen_list_file);
  delete_files(files, exclusion_list_file);
  use_up_control_file(context);
  replace_file(files, new_bulletin_name(context.output_file_name), context.output_file_name);

  clear_below_panel(context);
  const Text command = join(join(settings.mc, " "), bulletin_argument(context));
  Console& console = context.console;
  show_status(console, msg::compiling);
  show_file(console, context.output_file_name);
  locate(console, context.panel_bottom_row, 1);
  const FileStamp before = stamp_of(context.compiled_file_name);
  // The compiler changes the directory behind the file layer's back.
  forget_listings(files.listings);
  const CommandEnd end =
      run_command_line(console, context.comspec, command, context.compiler_time_limit);
  const int compiler_end_row = console.row;
  // The bulletin source stays replaced: the next run compiles it again.
  const Text problem =
      compile_problem(context, command, end, before, stamp_of(context.compiled_file_name));
  if (!problem.empty()) {
    stop_with_message(context, msg::not_compiled, context.compiled_file_name, problem,
                      CursorAfterStop::below_cause);
  }

  show_status(console, completion_report(context, start_time));
  locate(console, compiler_end_row, 1);
}

}  // namespace kestrin
