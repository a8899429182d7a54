/*
 * Looks first for the command interpreter and stops there if it cannot be started, since no
 * compile could run without it. The interpreter then decides what is checked: through a POSIX
 * shell the command's program is looked up, for any other only the command's length is measured.
 * At most one finding comes back, and an empty result means there is no objection.
 */
#include "bulletin/compiler_check.h"

#include "bulletin/compiler_command.h"
#include "core/messages.h"
#include "system/command_interpreter.h"

namespace kestrin {

namespace {

// A failure of the interpreter comes once the bulletin has been replaced,
// under the trap that covers that replacement.
Text after_replacement() {
  return "; every run would end with " + in_quotes(msg::screen_lines) +
         " once it has replaced the bulletin";
}

Findings program_findings(const Text& command, const ProgramSearch& search) {
  const ProgramLookup lookup = look_up_shell_command(command, search);
  switch (lookup.answer) {
    case ProgramLookup::Answer::found:
      return {};
    case ProgramLookup::Answer::cannot_run:
      return {error_finding("the compiler " + in_quotes(lookup.program) +
                            " cannot be run: " + lookup.problem + "; every run would end with " +
                            in_quotes(msg::not_compiled))};
    // An unanswered lookup proves no fault, so it leaves the switch for a warning, while a program
    // known not to run is an error.
    case ProgramLookup::Answer::not_looked_for:
      break;
  }
  return {warning_finding("the compiler " + in_quotes(lookup.program) + " was not looked for: " +
                          lookup.problem + "; run " + in_quotes(command) + " by hand to try it")};
}

}  // namespace

Findings compiler_findings(const RunContext& context, const Settings& settings,
                           const RunFiles& names, const ProgramSearch& search) {
  const Text interpreter = interpreter_of(context.comspec);
  const ProgramLookup started = look_up_program(interpreter, search);
  if (started.answer != ProgramLookup::Answer::found) {
    return {error_finding("the command interpreter " + in_quotes(interpreter) +
                          " cannot be started: " + started.problem + after_replacement())};
  }
  // The finish of a run builds its command with this same function, so the text checked here,
  // quoting included, is the text that would be run.
  const Text command = compiler_command(context, settings, names);
  if (is_posix_shell(interpreter)) return program_findings(command, search);
  // Any other interpreter finds the program its own way, as on DOS.
  if (command.size() <= longest_slash_c_command) return {};
  // A command of exactly longest_slash_c_command characters still passes; one character more ends
  // here.
  return {error_finding("the compile command " + in_quotes(command) + " has " +
                        std::to_string(command.size()) + " characters, more than the " +
                        std::to_string(longest_slash_c_command) + " that \"/C\" takes" +
                        after_replacement())};
}

}  // namespace kestrin
