#include "core/reset.h"

#include "common/file_services.h"
#include "core/data_file.h"
#include "core/messages.h"
#include "core/panel.h"
#include "core/traps.h"

namespace kestrin {

namespace {

void clear_variables(Run& run) {
  run.last_run_date = today_text(run.clock);
  run.screen_index.clear();
  run.format_index.clear();
  run.screen_file_name.clear();
  run.totals = DailyTotals{};
}

// One removal step of the reset: a failure closes all files and the next
// step follows, so that no missing or locked file can stop the reset.
void reset_step(Run& run, const std::function<void()>& operation) {
  arm(run, Trap::reset_step);
  guarded(run, operation);
}

void remove_bulletin_and_control_file(Run& run) {
  FileTable& files = run.files;
  const Text& control_file = run.settings.cf;
  reset_step(run, [&] { open_text_output(files, run.output_file_name); });
  reset_step(run, [&] { open_text_output(files, run.compiled_file_name); });
  reset_step(run, [&] {
    open_text_output(files, control_file);
    close_all(files);
  });
  reset_step(run, [&] { delete_files(files, run.output_file_name); });
  reset_step(run, [&] { delete_files(files, control_file); });
}

}  // namespace

void reset_variables(Run& run) {
  // Opening the log first proves the installation's paths before anything
  // is cleared; it stays open until the save closes every file.
  arm(run, Trap::log);
  open_binary(run.files, run.log_file_name);
  clear_variables(run);
  save_variables(run);
  close_all(run.files);
  remove_bulletin_and_control_file(run);
  show_status(run.console, msg::all_reset);
  show_file(run.console, run.config_file_name);
  locate(run.console, run.panel_bottom_row, 1);
  end_run(0);
}

}  // namespace kestrin
