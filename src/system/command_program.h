// Whether the program that a command line starts is there to be run, found
// as its interpreter would find it, and never run: a name with "/" is a
// path, any other is searched in PATH, as the interpreter itself is started.
// Through a POSIX shell the program is the command's first word as the
// shell reads it (quotes, backslashes, assignments before it, a leading
// "~/"); the shell's builtins are always there, and a word that the shell
// would expand ($, `, a pattern) or a compound command is not looked for.
#pragma once

#include "text/text.h"

namespace kestrin {

// Where programs are searched: PATH (the system's default where it is not
// set) and HOME, for "~/".
struct ProgramSearch {
  Text path;
  Text home;
};
ProgramSearch program_search_of_environment();

struct ProgramLookup {
  enum class Answer { found, cannot_run, not_looked_for };
  Answer answer = Answer::found;
  Text program;  // the name looked for, as the interpreter reads it
  Text problem;  // why it cannot be run, or why it was not looked for
};

// A program started by its name: the command interpreter.
ProgramLookup look_up_program(const Text& name, const ProgramSearch& search);
// The program that "/bin/sh -c command" would start.
ProgramLookup look_up_shell_command(const Text& command, const ProgramSearch& search);

}  // namespace kestrin
