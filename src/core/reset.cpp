#include "core/reset.h"

#include "core/data_file.h"
#include "core/messages.h"
#include "core/node_names.h"
#include "core/panel.h"
#include "core/traps.h"
#include "files/file_services.h"

namespace kestrin {

namespace {

void clear_variables(RunContext& context, Variables& variables) {
  variables.last_run_date = run_today(context);
  variables.screen_index.clear();
  variables.format_index.clear();
  context.screen_file_name.clear();
  variables.totals = DailyTotals{};
}

// One removal step of the reset: a failure closes all files and the next
// step follows, so that no missing or locked file can stop the reset.
void reset_step(RunContext& context, const std::function<void()>& operation) {
  arm(context, Trap::reset_step);
  guarded(context, operation);
}

void remove_bulletin_and_control_file(RunContext& context, const Text& control_file) {
  FileTable& files = context.files;
  reset_step(context, [&] { open_text_output(files, context.output_file_name); });
  reset_step(context, [&] { open_text_output(files, context.compiled_file_name); });
  // A control file of each node is no one file without the node.
  const bool one_control_file = !holds_node(control_file);
  if (one_control_file) {
    reset_step(context, [&] {
      create_text_output(files, control_file);
      close_all(files);
    });
  }
  reset_step(context, [&] { delete_files(files, context.output_file_name); });
  if (one_control_file) reset_step(context, [&] { delete_files(files, control_file); });
}

}  // namespace

void reset_variables(RunContext& context, const Settings& settings, Variables& variables) {
  // Opening the log first proves the installation's paths before anything
  // is cleared; it stays open until the save closes every file. It is
  // Maximus's and only read; one not yet written is made empty.
  arm(context, Trap::log);
  require_node(context, context.log_file_name, "LG");
  open_binary_for_reading_or_create(context.files, context.log_file_name);
  clear_variables(context, variables);
  save_variables(context, variables);
  close_all(context.files);
  remove_bulletin_and_control_file(context, settings.cf);
  show_status(context.console, msg::all_reset);
  show_file(context.console, context.config_file_name);
  locate(context.console, context.panel_bottom_row, 1);
}

}  // namespace kestrin
