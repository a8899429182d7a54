#include "core/data_file.h"

#include "core/configuration.h"
#include "core/listing_memory.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/file_services.h"
#include "files/record_access.h"
#include "text/error.h"
#include "text/number.h"

namespace kestrin {

namespace {

// The six totals in the order of records 5 to 10.
struct TotalField {
  float DailyTotals::*value;
  Text DailyTotals::*text;
};

// The order is part of the file's format, for reading as for writing: a swapped pair would load
// existing files with those totals exchanged.
constexpr TotalField total_fields[] = {
    {&DailyTotals::kilobytes_downloaded, &DailyTotals::kilobytes_downloaded_text},
    {&DailyTotals::kilobytes_uploaded, &DailyTotals::kilobytes_uploaded_text},
    {&DailyTotals::files_downloaded, &DailyTotals::files_downloaded_text},
    {&DailyTotals::files_uploaded, &DailyTotals::files_uploaded_text},
    {&DailyTotals::messages, &DailyTotals::messages_text},
    {&DailyTotals::minutes, &DailyTotals::minutes_text},
};

// Any change of date, also backwards or from an empty record, is a new day:
// each rotation takes one step, whatever its list holds.
Text advanced_index(const Text& index) { return double_text(read_number(index) + 1); }

// An index of 0 (or no number) starts the list; one past its end wraps.
Text wrapped_index(const Text& index, int list_count) {
  const double value = read_number(index);
  // With three entries "3" stays and "4" becomes "1". A second run on the same day is checked too,
  // since the list may have become shorter after the index was saved.
  if (value == 0 || value > list_count) return "1";
  return index;
}

// The record the index points at; an index that rounds below 1 fails.
// record: the data file's record that holds the index, for the cause.
Text picked_record(RunContext& context, const RunFiles& names, FileId list, const Text& index,
                   const char* rotation, int record) {
  try {
    seek_record(context.files, list, to_integer(read_number(index)));
    return read_record_text(context.files, list);
  } catch (RunError& error) {
    place_cause(error, std::string("the ") + rotation + " rotation index \"" + index +
                           "\" of record " + std::to_string(record) + " of " +
                           path_on_disk(names.data_file_name));
    throw;
  }
}

void pick_files(RunContext& context, RunFiles& names, const Variables& variables) {
  FileTable& files = context.files;
  const FileId screens = open_record_file(files, screen_list_file);
  const FileId formats = open_record_file(files, format_list_file);
  names.screen_file_name =
      picked_record(context, names, screens, variables.screen_index, "Screen", 3);
  names.format_file_name =
      picked_record(context, names, formats, variables.format_index, "Format", 4);
  close(files, screens);
  close(files, formats);
}

// An FM value of "..." names the Format file after the day's Screen file.
void derive_format_file_name(RunFiles& names) {
  if (names.format_file_name != format_after_screen) return;
  const Text& screen = names.screen_file_name;
  if (length_of(screen) < 4) {
    fail(err::illegal_function_call, "the Screen file name \"" + screen +
                                         "\" is too short to name the Format file of FM...");
  }
  names.format_file_name = format_file_after_screen(screen);
}

void derive_output_names(RunFiles& names, const Settings& settings) {
  names.compiled_file_name = join(settings.ou, ".bbs");
  names.output_file_name = join(settings.ou, ".mec");
}

// Records 1 to 10 and the listing memory, as the data file holds them.
void read_records(FileTable& files, const RunFiles& names, Variables& variables) {
  const FileId data = open_record_file(files, names.data_file_name);
  variables.last_run_date = read_record_text(files, data);
  variables.last_screen_file = read_record_text(files, data);
  variables.screen_index = read_record_text(files, data);
  variables.format_index = read_record_text(files, data);
  DailyTotals& totals = variables.totals;
  for (const TotalField& field : total_fields) totals.*field.text = read_record_text(files, data);
  variables.listing = read_listing(files, data);
  close(files, data);
}

}  // namespace

Text format_file_after_screen(const Text& screen_file_name) {
  return join(left_part(screen_file_name, length_of(screen_file_name) - 4), ".for");
}

void load_variables(RunContext& context, const Settings& settings, RunFiles& names,
                    Variables& variables) {
  arm(context, Trap::data_file);
  FileTable& files = context.files;
  DailyTotals& totals = variables.totals;
  // Whether this is the first run ever is decided once, here: only a data
  // file that is not there at all makes it so, and the run's commit makes
  // the file. Nothing is created before.
  const bool there = file_is_there(files, names.data_file_name);
  variables.data_file_stamp = stamp_of(disk_of(files), names.data_file_name);
  if (there) read_records(files, names, variables);
  if (run_today(context) != variables.last_run_date) {
    variables.screen_index = advanced_index(variables.screen_index);
    variables.format_index = advanced_index(variables.format_index);
  }
  variables.screen_index = wrapped_index(variables.screen_index, settings.screen_count);
  variables.format_index = wrapped_index(variables.format_index, settings.format_count);
  pick_files(context, names, variables);
  for (const TotalField& field : total_fields) {
    totals.*field.value = to_single(read_number(totals.*field.text));
  }
  derive_format_file_name(names);
  derive_output_names(names, settings);
}

void open_data_file_for_reset(RunContext& context, const Settings& settings, RunFiles& names) {
  arm(context, Trap::data_file);
  close(context.files, open_record_file(context.files, names.data_file_name));
  derive_output_names(names, settings);
}

void set_total_texts(DailyTotals& totals) {
  for (const TotalField& field : total_fields) {
    totals.*field.text = number_text(totals.*field.value);
  }
}

void save_variables(RunContext& context, const RunFiles& names, Variables& variables) {
  DailyTotals& totals = variables.totals;
  set_total_texts(totals);
  std::vector<Text> records{variables.last_run_date, names.screen_file_name, variables.screen_index,
                            variables.format_index};
  for (const TotalField& field : total_fields) records.push_back(totals.*field.text);
  write_data_file(context, names, records, variables.listing);
}

void write_data_file(RunContext& context, const RunFiles& names, const std::vector<Text>& records,
                     const ListingMemory& listing) {
  FileTable& files = context.files;
  close_all(files);
  std::vector<Text> texts = records;
  std::string bytes = read_whole_file(files, names.data_file_name);
  // A board that has listed nobody yet keeps the ten records alone.
  const bool remembers = !listing.sessions.empty() || !listing.effects.empty();
  if (remembers || holds_listing(bytes)) {
    for (const Text& text : listing_records(listing)) texts.push_back(text);
  }
  for (size_t n = 0; n < texts.size(); ++n) {
    const Text& text = texts[n];
    if (length_of(text) + 2 > standard_record_length) {
      fail(err::bad_record_length, "write record " + std::to_string(n + 1) + " of " +
                                       path_on_disk(names.data_file_name) + ": a text of " +
                                       std::to_string(text.size()) +
                                       " bytes does not fit a record of 128 bytes");
    }
    const size_t offset = n * static_cast<size_t>(standard_record_length);
    const std::string record =
        std::string{static_cast<char>(text.size() & 0xff), static_cast<char>(text.size() >> 8)} +
        text;
    if (bytes.size() < offset + record.size()) bytes.resize(offset + record.size(), '\0');
    bytes.replace(offset, record.size(), record);
  }
  write_whole_file(files, names.data_file_name, bytes);
}

}  // namespace kestrin
