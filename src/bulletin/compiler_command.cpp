/*
 * Joins MC and the bulletin's name into one command line, with the interpreter found from
 * context.comspec deciding whether the name is quoted as a shell word or left as configured.
 */
#include "bulletin/compiler_command.h"

#include "files/file_names.h"
#include "system/command_interpreter.h"

namespace kestrin {

namespace {

Text bulletin_argument(const RunContext& context, const RunFiles& names) {
  if (!is_posix_shell(interpreter_of(context.comspec))) return names.output_file_name;
  return shell_word(path_on_disk(names.output_file_name));
}

}  // namespace

Text compiler_command(const RunContext& context, const Settings& settings, const RunFiles& names) {
  return join(join(settings.mc, " "), bulletin_argument(context, names));
}

}  // namespace kestrin
