// What -CHECK foresees of the compiler, which it does not run: that the
// command interpreter can be started, that a command for "/C" is short
// enough for it, and, through a POSIX shell, that MC's program can be run.
#pragma once

#include "core/check_findings.h"
#include "core/run_context.h"
#include "core/run_state.h"
#include "system/command_program.h"

namespace kestrin {

Findings compiler_findings(const RunContext& context, const Settings& settings,
                           const RunFiles& names, const ProgramSearch& search);

}  // namespace kestrin
