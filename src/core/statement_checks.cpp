/*
 * Checks a statement's value and file name against the disk and ends the run at the first test
 * that fails, so a return from check_named_file means that every test passed. Its stops go through
 * stop_at_statement, which adds the statement's own text to the cause, and then stop_at_line,
 * which builds the sentence.
 */
#include "core/statement_checks.h"

#include "core/messages.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "text/error.h"

namespace kestrin {

namespace {

// The test for an empty value comes first because back() on an empty string is undefined.
bool ends_in_separator(const Text& value) {
  return !value.empty() && (value.back() == '/' || value.back() == '\\');
}

bool is_directory(Disk& disk, const ResolvedName& name) {
  EntryInfo info;
  return name.exists && disk.stat(name.path, info) == 0 &&
         info.kind == EntryInfo::Kind::directory;
}

Text given_text(const RunFiles& names, const GivenStatement& given) {
  return "line " + std::to_string(given.line) + " of " + path_on_disk(names.config_file_name) +
         " gives " + given.key + " \"" + given.value + "\"";
}

[[noreturn]] void stop_at_statement(RunContext& context, const RunFiles& names,
                                    const GivenStatement& given, const char* words,
                                    const Text& found) {
  stop_at_line(context, names, given.line, "-" + given.key, words,
               given_text(names, given) + ": " + found);
}

}  // namespace

void stop_at_line(RunContext& context, const RunFiles& names, long line, const Text& statement,
                  const char* words, const Text& cause) {
  const Text sentence = "Line " + std::to_string(line) + ": " + statement + " " + words + ".";
  stop_with_message(context, sentence, names.config_file_name, cause);
}

void check_named_file(RunContext& context, const RunFiles& names, const GivenStatement& given,
                      const Text& name, bool value_too) {
  Disk& disk = disk_of(context.files);
  // Tested on the value as given: once an extension is added, "out/" becomes something like
  // "out/.mec" and no longer ends in a separator.
  if (ends_in_separator(given.value)) {
    stop_at_statement(context, names, given, msg::names_directory,
                      "it ends in a directory separator");
  }
  const ResolvedName value = resolve_name(disk, given.value);
  if (value_too && is_directory(disk, value)) {
    stop_at_statement(context, names, given, msg::names_directory, value.path + " is a directory");
  }
  const ResolvedName file = resolve_name(disk, name);
  // Only a missing directory stops the run here. A file that does not exist yet passes, and
  // is_directory answers false for it.
  if (file.error == err::path_not_found) {
    stop_at_statement(context, names, given, msg::no_such_directory, file.problem);
  }
  if (is_directory(disk, file)) {
    stop_at_statement(context, names, given, msg::names_directory, file.path + " is a directory");
  }
}

}  // namespace kestrin
