// The command line: the help request, "-RESET" and the configuration file.
#pragma once

#include "core/run_context.h"

namespace kestrin {

// Exactly "/?", "-?" or "?", nothing around it.
bool is_help_request(const Text& command_line);
// Writes the help text below the panel.
void show_help(RunContext& context);
// Sets the default file names and config_file_name; true when the command
// line asks for a reset.
bool apply_command_line(RunContext& context, const Text& command_line);

}  // namespace kestrin
