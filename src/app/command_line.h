// The command line: the options of a Linux tool (-h, --help, --version),
// the DOS-style help request, "-RESET" and the configuration file.
#pragma once

#include <string>
#include <vector>

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

enum class OptionKind { none, help, version, unknown };

// The first argument that is "-h" or begins with "--", and what it asks.
struct Option {
  OptionKind kind = OptionKind::none;
  Text word;
};
Option first_option(const std::vector<std::string>& arguments);

// "-NODE N" (in any letter case, anywhere among the arguments): the node
// (Maximus's task, 0 to 255) the run is for, as an after-call batch or
// wrapper knows it. The other arguments, which make the command line.
struct NodeArgument {
  int node = -1;          // -1 when none is given
  bool malformed = false;  // "-NODE" without a number from 0 to 255 after it
  std::vector<std::string> rest;
};
NodeArgument take_node_argument(const std::vector<std::string>& arguments);

// The program's name as it was called: the last part of argv[0].
Text program_name_of(const char* argv0);

// --version, an unknown option and a malformed -NODE are answered before
// any run begins (nothing is drawn and no file touched): the version on
// out_fd and 0, or a usage line on err_fd and 2. -1 when a run follows.
int answer_early_option(const std::vector<std::string>& arguments, const Text& program_name,
                        int out_fd, int err_fd);

// Exactly "/?", "-?" or "?", nothing around it.
bool is_help_request(const Text& command_line);
// -h or --help.
bool asks_for_help(const std::vector<std::string>& arguments);
// Writes the help text below the panel, naming the program as it was called.
void show_help(RunContext& context, const Text& program_name);
// What the command line asks for: a run, a reset ("-RESET"), a dry run
// ("-CHECK") or the start of a day before its first call ("-NEWDAY"), each
// with a configuration file name after it.
enum class RunMode { normal, reset, check, new_day };

// Sets the default file names and config_file_name.
RunMode apply_command_line(RunFiles& names, const Text& command_line);

}  // namespace kestrin
