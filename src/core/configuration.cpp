#include "core/kept_days.h"
#include "core/configuration.h"

#include <vector>

#include "core/messages.h"
#include "core/node_names.h"
#include "core/panel.h"
#include "core/statement_checks.h"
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

// Where a statement's value goes.
struct Configured {
  RunContext& context;
  Settings& settings;
  RunFiles& names;
};

// How a statement counts toward the eleven: each one once, a list (SC, EX,
// FM) once however many lines give it, or not at all (beyond the eleven).
enum class Counts { once, once_for_the_list, not_at_all };

// What a statement's value is, which says how it is read. In a
// configuration written in UTF-8, the compiler's command and the names of
// files keep the UTF-8 that the file system names them in; the texts shown
// to callers or compared with Maximus's names (BB, ND, EX) are read as code
// page 437. Blanks around a caller's name or a file's name are no part of
// it. The place a file's name leads to is checked as the configuration is
// read.
enum class Value {
  text,       // as written: ND, UP, BB, KD
  command,    // as written: MC
  name,       // a caller's name: EX
  file,       // a file's name, the extension added: LU, LG, CF, SC, FM, HI
  base_name,  // the bulletin's name without extension, itself no directory: OU
  data_file,  // the data file's name by the DT rule: DT
};

// One statement of the configuration. A list's values go to its list file,
// one record each, with the extension added.
struct Statement {
  const char* key;
  Counts counts;
  Value value;
  // What a run takes when the statement is left out, in the sysop's words;
  // nullptr for one no run can do without.
  const char* left_out;
  void (*store)(Configured&, const Text& value);  // none for a list
  int Settings::*list_count = nullptr;            // a list's: how many values it has
  const char* list_file = nullptr;
  const char* extension = "";  // what the run adds to the value to name its file
  bool takes_node = false;     // "{node}" in it stands for the node (LG, LU, CF)
};

void store_keep_days(Configured& c, const Text& value) {
  const double days = read_number(value);
  const Text given = trim_both(value);
  if (given.size() != 1 || days < 1 || days > most_kept_days) {
    const Text& config = c.names.config_file_name;
    stop_with_message(c.context, msg::bad_keep_days, config,
                      path_on_disk(config) + " gives KD as \"" + value + "\"");
  }
  c.settings.keep_days = static_cast<int>(days);
}

// The statement table, in the order in which a count that falls short names
// the keys not given. A new statement is a row here and a value in Settings,
// or in RunFiles for the name of a file.
constexpr Statement statements[] = {
    {"MC", Counts::once, Value::command, nullptr,
     [](Configured& c, const Text& v) { c.settings.mc = v; }},
    {"LU", Counts::once, Value::file, nullptr,
     [](Configured& c, const Text& v) { c.names.last_user_file_name = v; }, nullptr, nullptr, "",
     true},
    {"ND", Counts::once, Value::text, "the node the run is for, or none",
     [](Configured& c, const Text& v) { c.settings.nd = v; }},
    {"UP", Counts::once, Value::text, "new entries at the bottom",
     [](Configured& c, const Text& v) { c.settings.up = to_single(read_number(v)); }},
    {"BB", Counts::once, Value::text, "no board name",
     [](Configured& c, const Text& v) { c.settings.bb = v; }},
    {"DT", Counts::once, Value::data_file, "kestrin.dat",
     [](Configured& c, const Text& v) { c.settings.dt = trim_both(v); }},
    {"LG", Counts::once, Value::file, "c:\\max\\max.log",
     [](Configured& c, const Text& v) { c.names.log_file_name = v; }, nullptr, nullptr, "", true},
    {"OU", Counts::once, Value::base_name, nullptr,
     [](Configured& c, const Text& v) { c.settings.ou = v; }, nullptr, nullptr, ".mec"},
    {"CF", Counts::once, Value::file, "no control file",
     [](Configured& c, const Text& v) { c.settings.cf = v; }, nullptr, nullptr, "", true},
    {"SC", Counts::once_for_the_list, Value::file, nullptr, nullptr, &Settings::screen_count,
     screen_list_file, ".scr"},
    {"EX", Counts::once_for_the_list, Value::name, "nobody excluded", nullptr,
     &Settings::exclusion_count, exclusion_list_file},
    {"FM", Counts::once_for_the_list, Value::file, "kestrin.for", nullptr,
     &Settings::format_count, format_list_file, ".for"},
    {"HI", Counts::not_at_all, Value::file, "no history",
     [](Configured& c, const Text& v) { c.names.history_file_name = v; }},
    {"KD", Counts::not_at_all, Value::text, "no bulletins kept", store_keep_days},
};

constexpr bool same_key(const char* a, const char* b) { return a[0] == b[0] && a[1] == b[1]; }

// Every key is two capitals and given once; a list has its count and its
// file, any other statement a place for its value; the statements that
// count can make the eleven, and only those may be needed.
constexpr bool statements_well_formed() {
  int counted = 0;
  for (const Statement& s : statements) {
    const char* k = s.key;
    if (k[0] < 'A' || k[0] > 'Z' || k[1] < 'A' || k[1] > 'Z' || k[2] != 0) return false;
    for (const Statement& other : statements) {
      if (&other != &s && same_key(other.key, k)) return false;
    }
    const bool list = s.counts == Counts::once_for_the_list;
    if (list != (s.store == nullptr) || list != (s.list_count != nullptr) ||
        list != (s.list_file != nullptr)) {
      return false;
    }
    if (s.counts == Counts::not_at_all && s.left_out == nullptr) return false;
    if (s.counts != Counts::not_at_all) ++counted;
  }
  return counted >= required_statements;
}
static_assert(statements_well_formed(), "a row of the statement table is not as it must be");

const Statement* statement_of(const Text& key) {
  for (const Statement& s : statements) {
    if (key == s.key) return &s;
  }
  return nullptr;
}

const GivenStatement* given_before(const Settings& settings, const Text& key) {
  for (const GivenStatement& given : settings.given) {
    if (given.key == key) return &given;
  }
  return nullptr;
}

bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

Text without_leading_blanks(const Text& text) {
  size_t first = 0;
  while (first < text.size() && is_blank(text[first])) ++first;
  return text.substr(first);
}

Text without_blanks_around(const Text& text) {
  const Text rest = without_leading_blanks(text);
  size_t end = rest.size();
  while (end > 0 && is_blank(rest[end - 1])) --end;
  return rest.substr(0, end);
}

bool names_a_file(Value value) {
  return value == Value::file || value == Value::base_name || value == Value::data_file;
}

Text value_of(const Statement& statement, const Text& as_read, bool from_utf8) {
  if (statement.value == Value::text) return as_read;
  if (statement.value == Value::name) return without_blanks_around(as_read);
  const Text value = statement.value == Value::command ? as_read : without_blanks_around(as_read);
  return from_utf8 ? utf8_of_pc_text(value) : value;
}

Text known_keys() {
  Text keys;
  for (const Statement& s : statements) {
    keys += (keys.empty() ? "" : &s == std::end(statements) - 1 ? " and " : ", ") + Text(s.key);
  }
  return keys;
}

Text line_of_config(const Configured& c, long line) {
  return "line " + std::to_string(line) + " of " + path_on_disk(c.names.config_file_name);
}

[[noreturn]] void stop_unknown(Configured& c, const Text& statement, long line) {
  stop_at_line(c.context, c.names, line, left_part(statement, 3), msg::unknown_statement,
               line_of_config(c, line) + " is \"" + statement + "\"; the statements are " +
                   known_keys());
}

[[noreturn]] void stop_twice(Configured& c, const GivenStatement& before, const Text& value,
                             long line) {
  stop_at_line(c.context, c.names, line, "-" + before.key, msg::statement_twice,
               line_of_config(c, line) + " gives " + before.key + " \"" + value + "\"; line " +
                   std::to_string(before.line) + " gave it \"" + before.value + "\" already");
}

// A list's value goes to its list file, and its first statement counts once.
void count_list_value(Settings& settings, const Statement& statement) {
  int& list_count = settings.*statement.list_count;
  if (list_count == 0) ++settings.statement_count;
  ++list_count;
}

// A line whose first character after any blanks is "-" is a statement, and
// must be one that the table knows; every other line is a comment.
void apply_line(Configured& c, const Text& line, long line_number, bool from_utf8) {
  const Text statement_text = without_leading_blanks(line);
  if (statement_text.empty() || statement_text[0] != '-') return;
  const Text key = upper_case(statement_text.substr(1, 2));
  const Statement* statement = statement_of(key);
  if (statement == nullptr) stop_unknown(c, statement_text, line_number);
  const Text value = value_of(*statement, middle_part(statement_text, 4), from_utf8);
  const GivenStatement* before = given_before(c.settings, key);
  if (before != nullptr && statement->counts != Counts::once_for_the_list) {
    stop_twice(c, *before, value, line_number);
  }
  if (statement->counts == Counts::once_for_the_list) {
    count_list_value(c.settings, *statement);
  } else {
    statement->store(c, value);
    if (statement->counts == Counts::once) ++c.settings.statement_count;
  }
  c.settings.given.push_back({key, value, line_number});
}

// The file a statement names, as the run opens it; empty for none to look
// at: no name, FM's "...", or a name of the node where -NODE gave none (the
// node then comes from the log, and the name is met where it is used).
Text named_file(const Configured& c, const Statement& statement, const GivenStatement& given) {
  if (statement.value == Value::data_file) return c.names.data_file_name;
  if (given.value.empty() || (statement.list_file == format_list_file && given.value == "...")) {
    return {};
  }
  Text name = join(given.value, statement.extension);
  if (!statement.takes_node || !holds_node(name)) return name;
  return c.settings.node_given ? with_node(name, c.settings.node) : Text();
}

void check_named_files(Configured& c) {
  for (const GivenStatement& given : c.settings.given) {
    const Statement& statement = *statement_of(given.key);
    if (!names_a_file(statement.value)) continue;
    const Text name = named_file(c, statement, given);
    if (name.empty()) continue;
    check_named_file(c.context, c.names, given, name, statement.value == Value::base_name);
  }
}

// The record of a list statement's value, and the list file it goes to.
struct ListRecord {
  FileId file;
  Text text;
};

// How many statements were counted, and the keys that none gave.
Text count_cause(const RunFiles& names, const Settings& settings) {
  Text missing;
  for (const Statement& statement : statements) {
    if (statement.counts == Counts::not_at_all || given_before(settings, statement.key)) continue;
    missing += (missing.empty() ? "" : ", ") + Text(statement.key);
  }
  return path_on_disk(names.config_file_name) + " holds " +
         std::to_string(settings.statement_count) + " statements, " +
         std::to_string(required_statements) + " are needed; not given: " + missing;
}

// The statements no run can do without that none gave.
Text needed_not_given(const Settings& settings) {
  Text missing;
  for (const Statement& statement : statements) {
    if (statement.left_out != nullptr || given_before(settings, statement.key)) continue;
    missing += (missing.empty() ? "" : ", ") + Text(statement.key);
  }
  return missing;
}

// Without DT, as with "...", the data file is the default: a DT of nothing
// would make it a hidden ".DAT".
void apply_data_file_rule(RunFiles& names, const Settings& settings) {
  const Text& dt = settings.dt;
  if (dt == "..." || dt.empty()) return;
  names.data_file_name = find_text(dt, ".") == 0 ? join(dt, ".DAT") : dt;
}

// A list file as write_list_files made it.
struct ListFile {
  const char* name;
  FileId file;
};

// The record a list statement's value makes, and the list file it goes to.
ListRecord list_record(const Statement& list, const GivenStatement& statement,
                       const std::vector<ListFile>& list_files) {
  FileId file = no_file;
  for (const ListFile& made : list_files) {
    if (Text(made.name) == list.list_file) file = made.file;
  }
  if (*list.extension == 0) return {file, statement.value};
  return {file, join(statement.value, list.extension)};
}

}  // namespace

void read_configuration(RunContext& context, Settings& settings, RunFiles& names) {
  arm(context, Trap::config);
  show_status(context.console, msg::reading_configuration);
  show_file(context.console, names.config_file_name);
  settings.statement_count = 0;
  settings.given.clear();
  settings.keep_days = 0;
  names.history_file_name.clear();
  FileTable& files = context.files;
  const FileId config = open_template(context, names.config_file_name);
  const bool from_utf8 = coding_of(files, config).utf8;
  Configured configured{context, settings, names};
  while (!at_end(files, config)) {
    const Text line = read_line(files, config);
    apply_line(configured, line, lines_read(files, config), from_utf8);
  }
  apply_data_file_rule(names, settings);
  close_all(files);
  check_named_files(configured);
}

void write_list_files(RunContext& context, const Settings& settings, const RunFiles& names) {
  arm(context, Trap::config);
  FileTable& files = context.files;
  // Made anew on every run, never written through a link left in their place.
  std::vector<ListFile> list_files;
  for (const char* name : {screen_list_file, format_list_file, exclusion_list_file}) {
    list_files.push_back({name, create_record_file(files, name)});
  }
  for (const GivenStatement& statement : settings.given) {
    const Statement& given = *statement_of(statement.key);
    if (given.counts != Counts::once_for_the_list) continue;
    const ListRecord record = list_record(given, statement, list_files);
    try {
      write_record_text(files, record.file, record.text);
    } catch (RunError& error) {
      // The line of the configuration that a list file could not take.
      place_cause(error, "line " + std::to_string(statement.line) + " of " +
                             path_on_disk(names.config_file_name));
      throw;
    }
  }
  close_all(files);
}

std::vector<Text> list_records(const Settings& settings, const char* list_file) {
  std::vector<Text> records;
  for (const GivenStatement& statement : settings.given) {
    const Statement& given = *statement_of(statement.key);
    if (given.list_file == nullptr || Text(given.list_file) != list_file) continue;
    records.push_back(list_record(given, statement, {}).text);
  }
  return records;
}

void check_statement_count(RunContext& context, const Settings& settings, const RunFiles& names) {
  // No file is open and none is touched here, so the trap that the Screen
  // file check before it left armed (the control file's, or the output trap)
  // has nothing to cover.
  if (settings.statement_count < required_statements) {
    stop_with_message(context, msg::statement_count, names.config_file_name,
                      count_cause(names, settings));
  }
  // Eleven of the twelve, but one without which no run works: without OU,
  // say, the bulletin would be a hidden ".mec".
  const Text needed = needed_not_given(settings);
  if (!needed.empty()) {
    stop_with_message(context, msg::statement_count, names.config_file_name,
                      path_on_disk(names.config_file_name) + " holds " +
                          std::to_string(settings.statement_count) +
                          " statements, but no run can do without " + needed +
                          "; not given: " + needed);
  }
}

Text defaults_in_force(const Settings& settings) {
  Text defaults;
  for (const Statement& statement : statements) {
    if (statement.left_out == nullptr || given_before(settings, statement.key)) continue;
    defaults += (defaults.empty() ? "" : ", ") + Text(statement.key) + " (" + statement.left_out +
                ")";
  }
  if (defaults.empty()) return "Every statement is given: no default is in force.";
  return "Left out, and so at their defaults: " + defaults + ".";
}

}  // namespace kestrin
