// The date of the run and the log's times, shaped by the Format file.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// Arms the Format file trap, which stays armed into the start of the log
// scan.
Text make_date_text(RunContext& context, RunFiles& names);
// log_time: eight characters hh:mm:ss. Runs under its caller's trap.
Text make_time_text(RunContext& context, RunFiles& names, const Text& log_time);

}  // namespace kestrin
