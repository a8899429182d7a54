#include "core/bulletin_day.h"

#include "common/file_services.h"
#include "common/record_access.h"
#include "core/data_file.h"
#include "core/traps.h"

namespace kestrin {

namespace {

constexpr int light_grey = 7, black = 0;

void zero_totals(Run& run) { run.totals = DailyTotals{}; }

// Creates the file empty, or empties it.
void empty_file(Run& run, const Text& name) { close(run.files, open_text_output(run.files, name)); }

// The date the bulletin belongs to: record 1 of the data file, which stays
// open until the day is decided.
void read_bulletin_date(Run& run) {
  const FileId data = open_record_file(run.files, run.data_file_name);
  run.last_run_date = read_record_text(run.files, data);
}

void start_day_afresh(Run& run) {
  arm(run, Trap::output);
  empty_file(run, run.output_file_name);
  run.last_run_date = today_text(run.clock);
  zero_totals(run);
  save_variables(run);
}

// A new day: the bulletin and its compiled form are emptied, then removed.
void empty_bulletin(Run& run) {
  close_all(run.files);
  open_text_output(run.files, run.output_file_name);
  open_text_output(run.files, run.compiled_file_name);
  close_all(run.files);
  delete_files(run.files, run.output_file_name);
  delete_files(run.files, run.compiled_file_name);
}

// The data file of the new day: today's date, empty totals. last_run_date
// keeps the old date, by which the log scan knows the first run of a day.
void rewrite_for_new_day(Run& run) {
  zero_totals(run);
  const FileId data = open_record_file(run.files, run.data_file_name);
  write_record_text(run.files, data, today_text(run.clock));
  write_record_text(run.files, data, run.screen_file_name);
  write_record_text(run.files, data, run.screen_index);
  write_record_text(run.files, data, run.format_index);
  for (int total = 0; total < 6; ++total) write_record_text(run.files, data, "");
  close(run.files, data);
}

}  // namespace

void check_screen_file(Run& run) {
  arm(run, Trap::screen);
  close(run.files, open_text_input(run.files, run.screen_file_name));
}

void drop_output_on_screen_change(Run& run) {
  if (run.last_screen_file == run.screen_file_name) return;
  arm(run, Trap::output);
  empty_file(run, run.output_file_name);
  delete_files(run.files, run.output_file_name);
}

void ensure_output_file(Run& run) {
  set_colour(run.console, light_grey, black);
  arm(run, Trap::missing_output);
  const bool present =
      guarded(run, [&] { close(run.files, open_text_input(run.files, run.output_file_name)); });
  if (!present) start_day_afresh(run);
}

void check_new_day(Run& run) {
  // While the missing-bulletin trap is still armed (the bulletin was there),
  // a failure of this first read starts the day afresh as well.
  if (!guarded(run, [&] { read_bulletin_date(run); })) {
    start_day_afresh(run);
    read_bulletin_date(run);
  }
  arm(run, Trap::new_day);
  if (run.last_run_date == today_text(run.clock)) {
    close_all(run.files);
    return;
  }
  guarded(run, [&] { empty_bulletin(run); });
  // A failing rewrite is not tried again: it shows its number and ends the run.
  arm(run, Trap::new_day_rewrite);
  rewrite_for_new_day(run);
  arm(run, Trap::new_day);
}

}  // namespace kestrin
