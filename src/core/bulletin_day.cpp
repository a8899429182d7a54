#include "core/bulletin_day.h"

#include "core/data_file.h"
#include "core/kept_days.h"
#include "core/template_file.h"
#include "core/traps.h"
#include "files/file_services.h"
#include "system/colours.h"

namespace kestrin {

namespace {

// Creates the file empty, or empties it.
void empty_file(FileTable& files, const Text& name) { close(files, open_text_output(files, name)); }

void start_day_afresh(RunContext& context, const RunFiles& names, Variables& variables) {
  arm(context, Trap::output);
  empty_file(context.files, names.output_file_name);
  variables.last_run_date = run_today(context);
  variables.totals = DailyTotals{};
  variables.day_begun = true;
  save_variables(context, names, variables);
}

// A new day: the bulletin of the day before goes. Its compiled form stays
// until the run's compile replaces it, so that callers never lack one.
void drop_bulletin(FileTable& files, const RunFiles& names) {
  close_all(files);
  if (file_is_there(files, names.output_file_name)) delete_files(files, names.output_file_name);
}

// The data file of the new day: today's date, empty totals. last_run_date
// keeps the old date, by which the log scan knows the first run of a day.
void rewrite_for_new_day(RunContext& context, const RunFiles& names, Variables& variables) {
  variables.totals = DailyTotals{};
  variables.day_begun = true;
  std::vector<Text> records{run_today(context), names.screen_file_name, variables.screen_index,
                            variables.format_index};
  records.resize(10);  // the six totals empty
  write_data_file(context, names, records, variables.listing);
}

}  // namespace

void check_screen_file(RunContext& context, const RunFiles& names) {
  arm(context, Trap::screen);
  close(context.files, open_template(context, names.screen_file_name));
}

void drop_output_on_screen_change(RunContext& context, const Settings& settings,
                                  const RunFiles& names, Variables& variables) {
  // Still the control file's trap, as the control file left it, until the
  // bulletin is dropped.
  arm(context, Trap::control_file);
  if (variables.last_screen_file == names.screen_file_name) return;
  keep_days_bulletins(context, settings, variables);
  arm(context, Trap::output);
  empty_file(context.files, names.output_file_name);
  delete_files(context.files, names.output_file_name);
}

bool ensure_output_file(RunContext& context, const Settings& settings, RunFiles& names,
                        Variables& variables) {
  arm(context, Trap::missing_output);
  set_colour(context.console, colour::light_grey, colour::black);
  // Decided by a look, not by a failed opening: a bulletin that is there
  // and cannot be read stops the run, it never starts the day afresh.
  bool present = false;
  guarded(context, names, [&] { present = file_is_there(context.files, names.output_file_name); });
  if (present) {
    arm(context, Trap::output);
    close(context.files, open_text_input(context.files, names.output_file_name));
    return false;
  }
  // No bulletin of the day before: the kept ones move on all the same.
  keep_days_bulletins(context, settings, variables);
  start_day_afresh(context, names, variables);
  return true;
}

void check_new_day(RunContext& context, const Settings& settings, RunFiles& names,
                   Variables& variables) {
  // The date the bulletin belongs to is the data file's, as the run loaded
  // it (or today's, once the day started afresh): read once, never again.
  arm(context, Trap::new_day);
  if (variables.last_run_date == run_today(context)) {
    close_all(context.files);
    return;
  }
  keep_days_bulletins(context, settings, variables);
  arm(context, Trap::output);
  drop_bulletin(context.files, names);
  // A failing rewrite is not tried again: it shows its number and ends the run.
  arm(context, Trap::new_day_rewrite);
  rewrite_for_new_day(context, names, variables);
  arm(context, Trap::new_day);
}

}  // namespace kestrin
