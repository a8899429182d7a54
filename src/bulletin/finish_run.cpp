#include "bulletin/finish_run.h"

#include "bulletin/bulletin_rebuild.h"
#include "bulletin/elapsed_time.h"
#include "common/command_interpreter.h"
#include "common/file_services.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "core/panel.h"
#include "core/traps.h"

namespace kestrin {

namespace {

// Opened for writing, which creates or empties it, and deleted: the control
// file serves one run only.
void use_up_control_file(Run& run) {
  open_text_output(run.files, run.control_file_name);
  close_all(run.files);
  delete_files(run.files, run.control_file_name);
}

// Row 6 blanked in black with the cursor hidden, for the compiler's output.
void clear_below_panel(Run& run) {
  locate(run.console, run.panel_bottom_row, 1);
  hide_cursor(run.console);
  set_colour(run.console, 0, 0);
  put_text(run.console, " ");
  put_line_break(run.console);
  locate(run.console, run.panel_bottom_row, 1);
}

Text completion_report(Run& run) {
  const long hundredths = elapsed_hundredths(run.start_time, time_of_day(run.clock));
  return join(join(join(msg::job_completed, hundredths_text(hundredths)), " "), "seconds.");
}

}  // namespace

void finish_run(Run& run) {
  close_all(run.files);
  // The old bulletin is not deleted first: the new one replaces it in one
  // step below, so a failure on the way leaves the old bulletin in place.
  delete_files(run.files, format_list_file);
  delete_files(run.files, screen_list_file);
  delete_files(run.files, exclusion_list_file);
  use_up_control_file(run);
  replace_file(run.files, new_bulletin_file, run.output_file_name);

  clear_below_panel(run);
  const Text command = join(join(run.settings.mc, " "), run.output_file_name);
  show_status(run.console, msg::compiling);
  show_file(run.console, run.output_file_name);
  locate(run.console, run.panel_bottom_row, 1);
  run_command_line(run.console, run.comspec, command);
  const int compiler_end_row = run.console.row;

  show_status(run.console, completion_report(run));
  locate(run.console, compiler_end_row, 1);
  end_run(0);
}

}  // namespace kestrin
