// Running an outside command line through the command interpreter and
// waiting for it, with its output shown on the console below the panel and
// a limit on how long it may take.
#pragma once

#include <cstddef>

#include "system/console.h"
#include "text/text.h"

namespace kestrin {

// How a command ended.
struct CommandEnd {
  enum class How { exited, signalled, timed_out };
  How how = How::exited;
  int code = 0;  // the exit status, or the number of the signal that ended it
  // What the command wrote, as far as the first 64 KiB: a compiler that ends
  // with status 0 after errors says so only there.
  Text output;
};

// The longest command line an interpreter given "/C" takes, as COMMAND.COM.
constexpr size_t longest_slash_c_command = 124;

// comspec when it is not empty, else /bin/sh.
Text interpreter_of(const Text& comspec);
// sh, bash, dash, zsh... take "-c" and a command of any length the system
// allows; any other interpreter takes "/C" and at most 124 characters, as
// COMMAND.COM does.
bool is_posix_shell(const Text& interpreter);
// The text as one word of a POSIX shell's command line: as it is when it
// holds nothing but letters, digits and "/._-+,:@%", else in single quotes.
Text shell_word(const Text& text);

// Runs the command through the interpreter of comspec and waits for it; its
// output goes to the console at the cursor. It runs in a process group of
// its own, which is ended whole when it has not ended after time_limit
// seconds (timed_out). Fails with 5 for a command over 124 characters given
// "/C" and for an interpreter that cannot be started, with 7 when memory is
// short; how the command itself ended is the caller's to judge.
CommandEnd run_command_line(Console& console, const Text& comspec, const Text& command,
                            double time_limit = 120);

}  // namespace kestrin
