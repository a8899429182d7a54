#include "core/configuration.h"

#include "common/number.h"
#include "common/record_access.h"
#include "common/text_input.h"
#include "core/messages.h"
#include "core/panel.h"
#include "core/traps.h"

namespace kestrin {

namespace {

struct ListFiles {
  FileId screens, formats, exclusions;
};

// Adds one to the count; the first statement of a list counts once.
void count_list_statement(Run& run, int& list_count) {
  if (list_count == 0) ++run.statement_count;
  ++list_count;
}

bool store_single_value(Run& run, const Text& key, const Text& value) {
  Settings& s = run.settings;
  if (key == "MC") s.mc = value;
  else if (key == "LU") s.lu = value;
  else if (key == "ND") s.nd = value;
  else if (key == "UP") s.up = to_single(read_number(value));
  else if (key == "BB") s.bb = value;
  else if (key == "DT") s.dt = trim_both(value);
  else if (key == "LG") run.log_file_name = value;
  else if (key == "OU") s.ou = value;
  else if (key == "CF") s.cf = value;
  else return false;
  ++run.statement_count;
  return true;
}

void apply_statement(Run& run, const ListFiles& lists, const Text& line) {
  if (length_of(line) < 3 || line[0] != '-') return;
  const Text key = upper_case(middle_part(line, 2, 2));
  const Text value = middle_part(line, 4);
  if (store_single_value(run, key, value)) return;
  if (key == "SC") {
    write_record_text(run.files, lists.screens, join(value, ".scr"));
    count_list_statement(run, run.screen_count);
  } else if (key == "EX") {
    write_record_text(run.files, lists.exclusions, value);
    count_list_statement(run, run.exclusion_count);
  } else if (key == "FM") {
    write_record_text(run.files, lists.formats, join(value, ".for"));
    count_list_statement(run, run.format_count);
  }
}

void apply_data_file_rule(Run& run) {
  const Text& dt = run.settings.dt;
  if (dt == "...") return;
  run.data_file_name = find_text(dt, ".") == 0 ? join(dt, ".DAT") : dt;
}

}  // namespace

void read_configuration(Run& run) {
  show_status(run.console, msg::reading_configuration);
  show_file(run.console, run.config_file_name);
  arm(run, Trap::config);
  run.statement_count = 0;
  const FileId config = open_text_input(run.files, run.config_file_name);
  const ListFiles lists{open_record_file(run.files, screen_list_file),
                        open_record_file(run.files, format_list_file),
                        open_record_file(run.files, exclusion_list_file)};
  while (!at_end(run.files, config)) apply_statement(run, lists, read_line(run.files, config));
  apply_data_file_rule(run);
  close_all(run.files);
}

void check_statement_count(Run& run) {
  if (run.statement_count < required_statements) {
    stop_with_message(run, msg::statement_count, run.config_file_name);
  }
}

}  // namespace kestrin
