#include "core/reset.h"

#include "core/data_file.h"
#include "core/messages.h"
#include "core/node_names.h"
#include "core/panel.h"
#include "core/run_commit.h"
#include "core/traps.h"
#include "files/file_services.h"

namespace kestrin {

namespace {

void clear_variables(RunContext& context, RunFiles& names, Variables& variables) {
  variables.last_run_date = run_today(context);
  variables.screen_index.clear();
  variables.format_index.clear();
  names.screen_file_name.clear();
  variables.totals = DailyTotals{};
}

// One removal step of the reset: a failure closes all files and the next
// step follows, so that no missing or locked file can stop the reset.
void reset_step(RunContext& context, RunFiles& names, const std::function<void()>& operation) {
  arm(context, Trap::reset_step);
  guarded(context, names, operation);
}

void remove_bulletin_and_control_file(RunContext& context, RunFiles& names,
                                      const Text& control_file) {
  FileTable& files = context.files;
  const auto step = [&](const std::function<void()>& operation) {
    reset_step(context, names, operation);
  };
  step([&] { open_text_output(files, names.output_file_name); });
  step([&] { open_text_output(files, names.compiled_file_name); });
  // A control file of each node is no one file without the node.
  const bool one_control_file = !holds_node(control_file);
  if (one_control_file) {
    step([&] {
      create_text_output(files, control_file);
      close_all(files);
    });
  }
  step([&] { delete_files(files, names.output_file_name); });
  if (one_control_file) step([&] { delete_files(files, control_file); });
}

}  // namespace

void reset_variables(RunContext& context, const Settings& settings, RunFiles& names,
                     Variables& variables) {
  // Opening the log first proves the installation's paths before anything
  // is cleared; it stays open until the save closes every file. It is
  // Maximus's and only read; one not yet written is made empty.
  arm(context, Trap::log);
  require_node(settings.node, names.log_file_name, "LG");
  open_binary_for_reading_or_create(context.files, names.log_file_name);
  clear_variables(context, names, variables);
  save_variables(context, names, variables);
  close_all(context.files);
  remove_bulletin_and_control_file(context, names, settings.cf);
  // All of it in one step, as a run makes its changes.
  commit_plan(context, names, variables);
  show_status(context.console, msg::all_reset);
  show_file(context.console, names.config_file_name);
  locate(context.console, context.panel_bottom_row, 1);
}

}  // namespace kestrin
