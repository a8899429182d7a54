/*
 * Interprets the program's arguments in two stages and writes the texts that answer them. The
 * early stage works on the separate arguments and plain file descriptors: it answers a version
 * request, an unknown double-dash option or a malformed node, and yields an exit status or -1 to
 * go on. The later stage works on one joined command line: it draws the help on the console below
 * the panel, or fills in the run's file names and picks its mode. Both early checks share one scan
 * for options, so they agree on which option counts.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/messages.h"
#include "core/panel.h"
#include "system/colours.h"

namespace kestrin {

namespace {

const char* const version = KESTRIN_VERSION;

// After the first line, which names the program as called; it fits below
// the panel without scrolling it.
const char* const help_lines[] = {
    "",
    "        [configfile] = name of configuration file",
    "                       default is KESTRIN.CFG",
    "        Use '-RESET' to reset all KESTRIN variables.",
    "                       Enter the path and file name of",
    "                       the config file to use for the",
    "                       reset.",
    "        Use '-CHECK' to try the setup on the last call:",
    "                       no file is changed, no compiler run.",
    "        Use '-NEWDAY' to begin the day before its first call.",
    "        -NODE n        the node (task) the run is for",
    "        -h, --help     show this text (so do /?, -? and ?); --version",
    "Exit status: 0  a completed run, check or reset, this text, and the",
    "                ends that list nobody by design (listed already, no",
    "                user, excluded, did not log on, privilege level)",
    "             1  every other stop message, an unexpected error",
    "             2  an unknown option or a malformed -NODE",
};

const Text reset_word = "-RESET";
const Text node_word = "-NODE";
const Text check_word = "-CHECK";
const Text new_day_word = "-NEWDAY";

// A write may take only part of the bytes, so the loop drops what was taken and goes on with the
// rest. Zero counts as failure, since retrying it could loop for ever.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

Text usage_line(const Text& program_name) {
  return "usage: " + program_name +
         " [-h | --help | --version] [-NODE n] [-RESET | -CHECK | -NEWDAY] [configfile]\n";
}

// A node number as Maximus numbers its tasks: 0 to 255, in decimal.
int node_number(const std::string& word) {
  // Three digits at most keep the sum at 999 or below, so it can't overflow; "007" gives 7, while
  // "256" passes here and is refused by the range test at the end.
  if (word.empty() || word.size() > 3) return -1;
  int node = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return -1;
    node = node * 10 + (c - '0');
  }
  return node <= 255 ? node : -1;
}

}  // namespace

// Takes "-NODE" and its number out, in any letter case, and keeps the other arguments in order in
// rest.
NodeArgument take_node_argument(const std::vector<std::string>& arguments) {
  NodeArgument taken;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (upper_case(arguments[i]) != node_word) {
      taken.rest.push_back(arguments[i]);
      continue;
    }
    const int node = i + 1 < arguments.size() ? node_number(arguments[i + 1]) : -1;
    // Malformed is only ever set, so a later good number can't clear it. "-NODE 3 -NODE 4" is
    // malformed because the second finds 3 already taken.
    if (node < 0 || taken.node >= 0) taken.malformed = true;
    taken.node = node;
    // The word after "-NODE" is consumed even when it is no valid number, so it never reaches rest
    // as a file name.
    ++i;
  }
  return taken;
}

// The leftmost match wins: "--version --bad" asks for the version. Words with a single dash, other
// than "-h", pass through for the later stage.
Option first_option(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "-h" || argument == "--help") return {OptionKind::help, argument};
    if (argument == "--version") return {OptionKind::version, argument};
    if (argument.rfind("--", 0) == 0) return {OptionKind::unknown, argument};
  }
  return {};
}

Text program_name_of(const char* argv0) {
  const Text called = argv0 != nullptr ? argv0 : "";
  // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
  const Text name = called.substr(called.find_last_of('/') + 1);
  return name.empty() ? Text("kestrin") : name;
}

int answer_early_option(const std::vector<std::string>& arguments, const Text& program_name,
                        int out_fd, int err_fd) {
  const Option option = first_option(arguments);
  if (option.kind == OptionKind::version) {
    if (write_all(out_fd, "kestrin " + Text(version) + "\n")) return 0;
    // A version that did not arrive is no success for a script that asked.
    write_all(err_fd, program_name + ": cannot write to standard output: " +
                          std::strerror(errno) + "\n");
    return 1;
  }
  if (option.kind == OptionKind::unknown) {
    write_all(err_fd, program_name + ": unknown option '" + option.word + "'\n" +
                          usage_line(program_name));
    return 2;
  }
  // Reached by a help request too, but the kind test lets help win over a malformed "-NODE".
  if (option.kind == OptionKind::none && take_node_argument(arguments).malformed) {
    write_all(err_fd, program_name + ": -NODE takes one node number from 0 to 255\n" +
                          usage_line(program_name));
    return 2;
  }
  return -1;
}

bool is_help_request(const Text& command_line) {
  return command_line == "/?" || command_line == "-?" || command_line == "?";
}

bool asks_for_help(const std::vector<std::string>& arguments) {
  return first_option(arguments).kind == OptionKind::help;
}

void show_help(RunContext& context, const Text& program_name) {
  Console& console = context.console;
  show_status(console, msg::help_screen);
  set_colour(console, colour::bright_white, colour::black);
  locate(console, context.panel_bottom_row + 1, 1);
  put_text(console,
           "Syntax: " + program_name + " [-NODE n] [-RESET | -CHECK | -NEWDAY] [configfile]");
  put_line_break(console);
  for (const char* line : help_lines) {
    put_text(console, line);
    put_line_break(console);
  }
}

RunMode apply_command_line(RunFiles& names, const Text& command_line) {
  // The defaults go in first, because an empty command line or a bare mode word leaves them as
  // they are.
  names.log_file_name = "c:\\max\\max.log";
  names.config_file_name = "kestrin.cfg";
  names.data_file_name = "kestrin.dat";

  const Text line = trim_both(upper_case(command_line));
  RunMode mode = RunMode::normal;
  if (left_part(command_line, 6) == reset_word) mode = RunMode::reset;
  if (left_part(command_line, 6) == check_word) mode = RunMode::check;
  if (left_part(command_line, 7) == new_day_word) mode = RunMode::new_day;
  if (line.empty()) return mode;
  const Text word = left_part(line, 6);
  if (left_part(line, 7) == new_day_word) {
    // As after "-RESET": the character after the word is dropped.
    if (length_of(line) > 7) names.config_file_name = trim_both(middle_part(line, 9));
  } else if (word != reset_word && word != check_word) {
    names.config_file_name = line;
  } else if (length_of(line) > 6) {
    // The character after "-RESET" (or "-CHECK") is dropped whatever it is.
    names.config_file_name = trim_both(middle_part(line, 8));
  }
  return mode;
}

}  // namespace kestrin
