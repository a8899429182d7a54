// Running an outside command line through the command interpreter and
// waiting for it, with its output shown on the console below the panel.
#pragma once

#include "common/console.h"
#include "common/text.h"

namespace kestrin {

// Runs the command through the interpreter (comspec when not empty, else
// /bin/sh; "-c" for a name ending in "sh", "/C" otherwise) and waits for it;
// its output goes to the console at the cursor. 5 for a command over 124
// characters or an interpreter that cannot be started, 7 when memory is
// short. The command's exit status is ignored.
void run_command_line(Console& console, const Text& comspec, const Text& command);

}  // namespace kestrin
