#include "core/data_file.h"

#include "common/number.h"
#include "common/record_access.h"
#include "core/configuration.h"
#include "core/traps.h"

namespace kestrin {

namespace {

// The six totals in the order of records 5 to 10.
struct TotalField {
  float DailyTotals::*value;
  Text DailyTotals::*text;
};

constexpr TotalField total_fields[] = {
    {&DailyTotals::tdl, &DailyTotals::tdl_text}, {&DailyTotals::tul, &DailyTotals::tul_text},
    {&DailyTotals::fdl, &DailyTotals::fdl_text}, {&DailyTotals::ful, &DailyTotals::ful_text},
    {&DailyTotals::tms, &DailyTotals::tms_text}, {&DailyTotals::ton, &DailyTotals::ton_text},
};

// Any change of date, also backwards or from an empty record, is a new day:
// each rotation takes one step, whatever its list holds.
Text advanced_index(const Text& index) { return double_text(read_number(index) + 1); }

// An index of 0 (or no number) starts the list; one past its end wraps.
Text wrapped_index(const Text& index, int list_count) {
  const double value = read_number(index);
  if (value == 0 || value > list_count) return "1";
  return index;
}

// The record the index points at; an index that rounds below 1 fails.
Text picked_record(Run& run, FileId list, const Text& index) {
  seek_record(run.files, list, to_integer(read_number(index)));
  return read_record_text(run.files, list);
}

void pick_files(Run& run) {
  const FileId screens = open_record_file(run.files, screen_list_file);
  const FileId formats = open_record_file(run.files, format_list_file);
  run.screen_file_name = picked_record(run, screens, run.screen_index);
  run.format_file_name = picked_record(run, formats, run.format_index);
  close(run.files, screens);
  close(run.files, formats);
}

// An FM value of "..." names the Format file after the day's Screen file.
void derive_format_file_name(Run& run) {
  if (run.format_file_name != "....for") return;
  const Text& screen = run.screen_file_name;
  run.format_file_name = join(left_part(screen, length_of(screen) - 4), ".for");
}

}  // namespace

void load_variables(Run& run) {
  arm(run, Trap::data_file);
  const FileId data = open_record_file(run.files, run.data_file_name);
  run.last_run_date = read_record_text(run.files, data);
  run.last_screen_file = read_record_text(run.files, data);
  run.screen_index = read_record_text(run.files, data);
  run.format_index = read_record_text(run.files, data);
  for (const TotalField& field : total_fields) {
    run.totals.*field.text = read_record_text(run.files, data);
  }
  if (today_text(run.clock) != run.last_run_date) {
    run.screen_index = advanced_index(run.screen_index);
    run.format_index = advanced_index(run.format_index);
  }
  run.screen_index = wrapped_index(run.screen_index, run.screen_count);
  run.format_index = wrapped_index(run.format_index, run.format_count);
  pick_files(run);
  for (const TotalField& field : total_fields) {
    run.totals.*field.value = to_single(read_number(run.totals.*field.text));
  }
  close(run.files, data);
  derive_format_file_name(run);
  run.compiled_file_name = join(run.settings.ou, ".bbs");
  run.output_file_name = join(run.settings.ou, ".mec");
}

void save_variables(Run& run) {
  for (const TotalField& field : total_fields) {
    run.totals.*field.text = number_text(run.totals.*field.value);
  }
  const FileId data = open_record_file(run.files, run.data_file_name);
  write_record_text(run.files, data, run.last_run_date);
  write_record_text(run.files, data, run.screen_file_name);
  write_record_text(run.files, data, run.screen_index);
  write_record_text(run.files, data, run.format_index);
  for (const TotalField& field : total_fields) {
    write_record_text(run.files, data, run.totals.*field.text);
  }
  close_all(run.files);
}

}  // namespace kestrin
