#include "system/command_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace kestrin {

namespace {

using Answer = ProgramLookup::Answer;

// The builtins of the POSIX shells (dash, bash): they run without a program.
constexpr std::string_view builtins[] = {
    ":",        ".",      "[",     "alias",   "bg",    "break",  "cd",    "command",
    "continue", "echo",   "eval",  "exec",    "exit",  "export", "false", "fg",
    "getopts",  "hash",   "jobs",  "kill",    "local", "printf", "pwd",   "read",
    "readonly", "return", "set",   "shift",   "test",  "times",  "trap",  "true",
    "type",     "ulimit", "umask", "unalias", "unset", "wait"};

// Words that begin a compound command, whose program comes further on.
constexpr std::string_view keywords[] = {"!",  "{",     "case",  "for",
                                         "if", "until", "while", "function"};

bool is_one_of(const Text& word, std::span<const std::string_view> words) {
  return std::find(words.begin(), words.end(), std::string_view(word)) != words.end();
}

constexpr const char* not_executable = "it is not executable";

// Why a program cannot be started from the path; empty when it can.
Text unrunnable_because(const Text& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "there is no such file";
  if (S_ISDIR(info.st_mode)) return "it is a directory";
  if (!S_ISREG(info.st_mode)) return "it is no regular file";
  if (::access(path.c_str(), X_OK) != 0) return not_executable;
  return {};
}

// Each directory of PATH in order; an empty entry is the current directory.
std::vector<Text> path_directories(const Text& path) {
  std::vector<Text> directories;
  for (size_t from = 0;;) {
    const size_t colon = path.find(':', from);
    const Text entry = path.substr(from, colon == Text::npos ? Text::npos : colon - from);
    directories.push_back(entry.empty() ? Text(".") : entry);
    if (colon == Text::npos) return directories;
    from = colon + 1;
  }
}

ProgramLookup searched_in_path(const Text& name, const ProgramSearch& search) {
  Text found_not_executable;
  for (const Text& directory : path_directories(search.path)) {
    const Text candidate = directory + "/" + name;
    const Text problem = unrunnable_because(candidate);
    if (problem.empty()) return {Answer::found, name, {}};
    if (found_not_executable.empty() && problem == not_executable) found_not_executable = candidate;
  }
  if (!found_not_executable.empty()) {
    return {Answer::cannot_run, name,
            "it is found as " + found_not_executable + ", which is not executable"};
  }
  return {Answer::cannot_run, name, "no program of that name is in PATH (" + search.path + ")"};
}

// A word of a command as the shell reads it.
struct ShellWord {
  Text text;
  Text written;          // as the command writes it
  bool expands = false;  // holds what the shell would expand
  bool quoted = false;   // holds a quote or a backslash
};

bool ends_word(char c) { return std::strchr(" \t\n;&|<>()", c) != nullptr; }

// The part in double quotes after `at`, up to its closing quote; where the
// word goes on.
size_t read_double_quoted(const Text& command, size_t at, ShellWord& word) {
  for (; at < command.size() && command[at] != '"'; ++at) {
    const char c = command[at];
    if (c == '$' || c == '`') word.expands = true;
    if (c == '\\' && at + 1 < command.size() && std::strchr("$`\"\\\n", command[at + 1])) ++at;
    word.text += command[at];
  }
  return at + 1;
}

// The character at `at`, or the quoted part that begins there, read into
// the word; where the word goes on.
size_t read_word_part(const Text& command, size_t at, ShellWord& word) {
  const char c = command[at];
  if (c == '\\') {
    word.quoted = true;
    if (at + 1 < command.size()) word.text += command[at + 1];
    return at + 2;
  }
  if (c == '\'') {
    word.quoted = true;
    const size_t close = command.find('\'', at + 1);
    word.text += command.substr(at + 1, close == Text::npos ? Text::npos : close - at - 1);
    return close == Text::npos ? command.size() : close + 1;
  }
  if (c == '"') {
    word.quoted = true;
    return read_double_quoted(command, at + 1, word);
  }
  if (std::strchr("$`*?[", c) != nullptr) word.expands = true;
  word.text += c;
  return at + 1;
}

// The word from `at` on, blanks before it passed over; `at` is left after
// it. A leading "~/" is HOME, another "~" is the shell's to expand.
ShellWord read_word(const Text& command, size_t& at, const ProgramSearch& search) {
  while (at < command.size() && (command[at] == ' ' || command[at] == '\t')) ++at;
  ShellWord word;
  const size_t start = at;
  if (at < command.size() && command[at] == '~') {
    const bool home =
        at + 1 == command.size() || command[at + 1] == '/' || ends_word(command[at + 1]);
    if (home) {
      word.text = search.home;
      ++at;
    } else {
      word.expands = true;
    }
  }
  while (at < command.size() && !ends_word(command[at])) at = read_word_part(command, at, word);
  word.written = command.substr(start, at - start);
  return word;
}

// NAME=value before the command sets a variable for it.
bool is_assignment(const ShellWord& word) {
  const size_t equals = word.written.find('=');
  if (equals == 0 || equals == Text::npos) return false;
  const Text name = word.written.substr(0, equals);
  const auto name_character = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  return !std::isdigit(static_cast<unsigned char>(name[0])) &&
         std::all_of(name.begin(), name.end(), name_character);
}

ProgramLookup not_looked_for(const Text& written, const char* because) {
  return {Answer::not_looked_for, written, because};
}

}  // namespace

ProgramSearch program_search_of_environment() {
  ProgramSearch search;
  const char* path = std::getenv("PATH");
  if (path != nullptr) {
    search.path = path;
  } else {
    // The search an exec makes without PATH.
    const size_t size = ::confstr(_CS_PATH, nullptr, 0);
    std::string fallback(size, '\0');
    if (size > 0) ::confstr(_CS_PATH, fallback.data(), size);
    search.path = fallback.c_str();
  }
  const char* home = std::getenv("HOME");
  search.home = home != nullptr ? home : "";
  return search;
}

ProgramLookup look_up_program(const Text& name, const ProgramSearch& search) {
  if (name.find('/') == Text::npos) return searched_in_path(name, search);
  const Text problem = unrunnable_because(name);
  return {problem.empty() ? Answer::found : Answer::cannot_run, name, problem};
}

ProgramLookup look_up_shell_command(const Text& command, const ProgramSearch& search) {
  size_t at = 0;
  ShellWord word = read_word(command, at, search);
  while (is_assignment(word)) word = read_word(command, at, search);
  if (word.written.empty()) {
    return not_looked_for(command, "it begins with what the shell takes for no command");
  }
  if (word.expands) return not_looked_for(word.written, "the shell expands it as it runs");
  if (!word.quoted && is_one_of(word.text, keywords)) {
    return not_looked_for(word.written, "it begins a compound command of the shell");
  }
  if (is_one_of(word.text, builtins)) return {Answer::found, word.text, {}};
  if (word.text.empty()) return {Answer::cannot_run, word.written, "it is an empty name"};
  return look_up_program(word.text, search);
}

}  // namespace kestrin
