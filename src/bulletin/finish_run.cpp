#include "bulletin/finish_run.h"

#include "bulletin/bulletin_rebuild.h"
#include "bulletin/elapsed_time.h"
#include "common/colours.h"
#include "common/command_interpreter.h"
#include "common/file_services.h"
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
  const Text command = join(join(settings.mc, " "), context.output_file_name);
  Console& console = context.console;
  show_status(console, msg::compiling);
  show_file(console, context.output_file_name);
  locate(console, context.panel_bottom_row, 1);
  run_command_line(console, context.comspec, command);
  const int compiler_end_row = console.row;

  show_status(console, completion_report(context, start_time));
  locate(console, compiler_end_row, 1);
}

}  // namespace kestrin
