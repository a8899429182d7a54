#include "core/kept_days.h"
#include "core/configuration.h"

#include <vector>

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

// Where a statement's value goes.
struct Configured {
  RunContext& context;
  Settings& settings;
  RunFiles& names;
};

// How a statement counts toward the eleven: each one once, a list (SC, EX,
// FM) once however many lines give it, or not at all (beyond the eleven).
enum class Counts { once, once_for_the_list, not_at_all };

// One statement of the configuration. In a configuration written in UTF-8,
// the values that name files or the compiler's command keep the UTF-8 that
// the file system names them in; the texts shown to callers or compared with
// Maximus's names (BB, ND, EX) are read as code page 437. A list's values go
// to its list file, one record each, with the extension added.
struct Statement {
  const char* key;
  Counts counts;
  bool names_a_file;
  void (*store)(Configured&, const Text& value);  // none for a list
  int Settings::*list_count = nullptr;            // a list's: how many values it has
  const char* list_file = nullptr;
  const char* extension = "";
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
    {"MC", Counts::once, true, [](Configured& c, const Text& v) { c.settings.mc = v; }},
    {"LU", Counts::once, true,
     [](Configured& c, const Text& v) { c.names.last_user_file_name = v; }},
    {"ND", Counts::once, false, [](Configured& c, const Text& v) { c.settings.nd = v; }},
    {"UP", Counts::once, false,
     [](Configured& c, const Text& v) { c.settings.up = to_single(read_number(v)); }},
    {"BB", Counts::once, false, [](Configured& c, const Text& v) { c.settings.bb = v; }},
    {"DT", Counts::once, true, [](Configured& c, const Text& v) { c.settings.dt = trim_both(v); }},
    {"LG", Counts::once, true, [](Configured& c, const Text& v) { c.names.log_file_name = v; }},
    {"OU", Counts::once, true, [](Configured& c, const Text& v) { c.settings.ou = v; }},
    {"CF", Counts::once, true, [](Configured& c, const Text& v) { c.settings.cf = v; }},
    {"SC", Counts::once_for_the_list, true, nullptr, &Settings::screen_count, screen_list_file,
     ".scr"},
    {"EX", Counts::once_for_the_list, false, nullptr, &Settings::exclusion_count,
     exclusion_list_file},
    {"FM", Counts::once_for_the_list, true, nullptr, &Settings::format_count, format_list_file,
     ".for"},
    {"HI", Counts::not_at_all, true,
     [](Configured& c, const Text& v) { c.names.history_file_name = v; }},
    {"KD", Counts::not_at_all, false, store_keep_days},
};

constexpr bool same_key(const char* a, const char* b) { return a[0] == b[0] && a[1] == b[1]; }

// Every key is two capitals and given once; a list has its count and its
// file, any other statement a place for its value; the statements that
// count can make the eleven.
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

void note_key(Settings& settings, const Text& key) {
  for (const Text& given : settings.keys_given) {
    if (given == key) return;
  }
  settings.keys_given.push_back(key);
}

// A list's value goes to its list file, and its first statement counts once.
void store_list_value(Settings& settings, const Statement& statement, const Text& value,
                      long line) {
  int& list_count = settings.*statement.list_count;
  if (list_count == 0) ++settings.statement_count;
  ++list_count;
  settings.lists.push_back({statement.key, value, line});
}

void apply_statement(Configured& c, const Text& line, long line_number, bool from_utf8) {
  if (length_of(line) < 3 || line[0] != '-') return;
  const Text key = upper_case(middle_part(line, 2, 2));
  const Statement* statement = statement_of(key);
  if (statement == nullptr) return;
  const Text as_read = middle_part(line, 4);
  const Text value = from_utf8 && statement->names_a_file ? utf8_of_pc_text(as_read) : as_read;
  if (statement->counts == Counts::once_for_the_list) {
    store_list_value(c.settings, *statement, value, line_number);
  } else {
    statement->store(c, value);
    if (statement->counts == Counts::not_at_all) return;
    ++c.settings.statement_count;
  }
  note_key(c.settings, key);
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
    if (statement.counts == Counts::not_at_all) continue;
    bool given = false;
    for (const Text& k : settings.keys_given) given = given || k == statement.key;
    if (!given) missing += (missing.empty() ? "" : ", ") + Text(statement.key);
  }
  return path_on_disk(names.config_file_name) + " holds " +
         std::to_string(settings.statement_count) + " statements, " +
         std::to_string(required_statements) + " are needed; not given: " + missing;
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
ListRecord list_record(const ListStatement& statement, const std::vector<ListFile>& list_files) {
  const Statement& list = *statement_of(statement.key);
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
  settings.keys_given.clear();
  settings.lists.clear();
  settings.keep_days = 0;
  names.history_file_name.clear();
  FileTable& files = context.files;
  const FileId config = open_template(context, names.config_file_name);
  const bool from_utf8 = coding_of(files, config).utf8;
  Configured configured{context, settings, names};
  while (!at_end(files, config)) {
    const Text line = read_line(files, config);
    apply_statement(configured, line, lines_read(files, config), from_utf8);
  }
  apply_data_file_rule(names, settings);
  close_all(files);
}

void write_list_files(RunContext& context, const Settings& settings, const RunFiles& names) {
  arm(context, Trap::config);
  FileTable& files = context.files;
  // Made anew on every run, never written through a link left in their place.
  std::vector<ListFile> list_files;
  for (const char* name : {screen_list_file, format_list_file, exclusion_list_file}) {
    list_files.push_back({name, create_record_file(files, name)});
  }
  for (const ListStatement& statement : settings.lists) {
    const ListRecord record = list_record(statement, list_files);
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

void check_statement_count(RunContext& context, const Settings& settings, const RunFiles& names) {
  // No file is open and none is touched here, so the trap that the Screen
  // file check before it left armed (the control file's, or the output trap)
  // has nothing to cover.
  if (settings.statement_count < required_statements) {
    stop_with_message(context, msg::statement_count, names.config_file_name,
                      count_cause(names, settings));
  }
}

}  // namespace kestrin
