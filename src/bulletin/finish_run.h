// The end of a run that lists a call: the listing saved with the new
// bulletin, the new bulletin in place, the MECCA compiler run on it, the
// elapsed time reported. And the end of a run for a call listed already.
#pragma once

#include <vector>

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// start_time: the time of day at which the run started. entry_lines: the new
// entry as the rebuild wrote it, shown by a dry run, which runs no compiler.
void finish_run(RunContext& context, const Settings& settings, Variables& variables,
                const std::vector<Text>& entry_lines, double start_time);

// A run for a call listed already changes no file: the list files it made
// are removed, as a completed run removes them, and the compiler runs only
// when the compiled bulletin is missing or older than the bulletin (a run
// whose compile failed leaves it so). session_start: where the call's session
// begins in the log, for the sysop.
void finish_listed_call(RunContext& context, const Settings& settings, long session_start);

}  // namespace kestrin
