// The command line: the help request, "-RESET" and the configuration file.
#pragma once

#include "core/run_state.h"

namespace kestrin {

// Exactly "/?", "-?" or "?", nothing around it.
bool is_help_request(const Text& command_line);
// Writes the help text below the panel and ends the run.
[[noreturn]] void show_help(Run& run);
// Sets the defaults, the reset request and config_file_name.
void apply_command_line(Run& run, const Text& command_line);

}  // namespace kestrin
