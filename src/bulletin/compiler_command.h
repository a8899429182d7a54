// The command line the bulletin is compiled with: MC, one blank and the
// bulletin's name as the command interpreter is to be given it.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// For a POSIX shell the bulletin is named as it is on disk, one word
// however it is written; for an interpreter given "/C" as the
// configuration writes it, as on DOS.
Text compiler_command(const RunContext& context, const Settings& settings, const RunFiles& names);

}  // namespace kestrin
