#include "core/configuration.h"

#include "core/kept_days.h"
#include "core/messages.h"
#include "core/panel.h"
#include "core/template_file.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/record_access.h"
#include "files/text_input.h"
#include "text/error.h"
#include "text/number.h"
#include "text/text_coding.h"

namespace kestrin {

namespace {

// Adds one to the count; the first statement of a list counts once.
void count_list_statement(Settings& settings, int& list_count) {
  if (list_count == 0) ++settings.statement_count;
  ++list_count;
}

bool store_single_value(RunContext& context, Settings& s, const Text& key, const Text& value) {
  if (key == "MC") s.mc = value;
  else if (key == "LU") context.last_user_file_name = value;
  else if (key == "ND") s.nd = value;
  else if (key == "UP") s.up = to_single(read_number(value));
  else if (key == "BB") s.bb = value;
  else if (key == "DT") s.dt = trim_both(value);
  else if (key == "LG") context.log_file_name = value;
  else if (key == "OU") s.ou = value;
  else if (key == "CF") s.cf = value;
  else return false;
  ++s.statement_count;
  return true;
}

// In a configuration written in UTF-8, the values that name files or the
// compiler's command keep the UTF-8 that the file system names them in; the
// texts shown to callers or compared with Maximus's names (BB, ND, EX) are
// read as code page 437.
bool names_a_file(const Text& key) {
  for (const char* file_key : {"MC", "LU", "DT", "LG", "OU", "CF", "SC", "FM", "HI"}) {
    if (key == file_key) return true;
  }
  return false;
}

// The statements beyond the eleven: they count toward none of them.
bool store_optional_value(RunContext& context, const Text& key, const Text& value) {
  if (key == "HI") {
    context.history_file_name = value;
  } else if (key == "KD") {
    const double days = read_number(value);
    const Text given = trim_both(value);
    if (given.size() != 1 || days < 1 || days > most_kept_days) {
      stop_with_message(context, msg::bad_keep_days, context.config_file_name,
                        path_on_disk(context.config_file_name) + " gives KD as \"" + value +
                            "\"");
    }
    context.keep_days = static_cast<int>(days);
  } else {
    return false;
  }
  return true;
}

void note_key(Settings& settings, const Text& key) {
  for (const Text& given : settings.keys_given) {
    if (given == key) return;
  }
  settings.keys_given.push_back(key);
}

bool store_list_value(Settings& settings, const Text& key, const Text& value, long line) {
  if (key == "SC") {
    count_list_statement(settings, settings.screen_count);
  } else if (key == "EX") {
    count_list_statement(settings, settings.exclusion_count);
  } else if (key == "FM") {
    count_list_statement(settings, settings.format_count);
  } else {
    return false;
  }
  settings.lists.push_back({key, value, line});
  return true;
}

void apply_statement(RunContext& context, Settings& settings, const Text& line, long line_number,
                     bool from_utf8) {
  if (length_of(line) < 3 || line[0] != '-') return;
  const Text key = upper_case(middle_part(line, 2, 2));
  const Text as_read = middle_part(line, 4);
  const Text value = from_utf8 && names_a_file(key) ? utf8_of_pc_text(as_read) : as_read;
  if (store_optional_value(context, key, value)) return;
  if (store_single_value(context, settings, key, value) ||
      store_list_value(settings, key, value, line_number)) {
    note_key(settings, key);
  }
}

// The record of a list statement's value, and the list file it goes to.
struct ListRecord {
  FileId file;
  Text text;
};

// How many statements were counted, and the keys that none gave.
Text count_cause(const RunContext& context, const Settings& settings) {
  Text missing;
  for (const char* key : {"MC", "LU", "ND", "UP", "BB", "DT", "LG", "OU", "CF", "SC", "EX", "FM"}) {
    bool given = false;
    for (const Text& k : settings.keys_given) given = given || k == key;
    if (!given) missing += (missing.empty() ? "" : ", ") + Text(key);
  }
  return path_on_disk(context.config_file_name) + " holds " +
         std::to_string(settings.statement_count) + " statements, " +
         std::to_string(required_statements) + " are needed; not given: " + missing;
}

// Without DT, as with "...", the data file is the default: a DT of nothing
// would make it a hidden ".DAT".
void apply_data_file_rule(RunContext& context, const Settings& settings) {
  const Text& dt = settings.dt;
  if (dt == "..." || dt.empty()) return;
  context.data_file_name = find_text(dt, ".") == 0 ? join(dt, ".DAT") : dt;
}

}  // namespace

void read_configuration(RunContext& context, Settings& settings) {
  arm(context, Trap::config);
  show_status(context.console, msg::reading_configuration);
  show_file(context.console, context.config_file_name);
  settings.statement_count = 0;
  settings.keys_given.clear();
  settings.lists.clear();
  context.keep_days = 0;
  context.history_file_name.clear();
  FileTable& files = context.files;
  const FileId config = open_template(context, context.config_file_name);
  const bool from_utf8 = coding_of(files, config).utf8;
  while (!at_end(files, config)) {
    const Text line = read_line(files, config);
    apply_statement(context, settings, line, lines_read(files, config), from_utf8);
  }
  apply_data_file_rule(context, settings);
  close_all(files);
}

void write_list_files(RunContext& context, const Settings& settings) {
  arm(context, Trap::config);
  FileTable& files = context.files;
  // Made anew on every run, never written through a link left in their place.
  const FileId screens = create_record_file(files, screen_list_file);
  const FileId formats = create_record_file(files, format_list_file);
  const FileId exclusions = create_record_file(files, exclusion_list_file);
  for (const ListStatement& statement : settings.lists) {
    ListRecord record{exclusions, statement.value};
    if (statement.key == "SC") record = {screens, join(statement.value, ".scr")};
    if (statement.key == "FM") record = {formats, join(statement.value, ".for")};
    try {
      write_record_text(files, record.file, record.text);
    } catch (RunError& error) {
      // The line of the configuration that a list file could not take.
      place_cause(error, "line " + std::to_string(statement.line) + " of " +
                             path_on_disk(context.config_file_name));
      throw;
    }
  }
  close_all(files);
}

void check_statement_count(RunContext& context, const Settings& settings) {
  // No file is open and none is touched here, so the trap that the Screen
  // file check before it left armed (the control file's, or the output trap)
  // has nothing to cover.
  if (settings.statement_count < required_statements) {
    stop_with_message(context, msg::statement_count, context.config_file_name,
                      count_cause(context, settings));
  }
}

}  // namespace kestrin
