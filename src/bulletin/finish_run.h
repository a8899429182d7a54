// The end of a normal run: the new bulletin in place, the MECCA compiler run
// on it, the elapsed time reported.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// start_time: the time of day at which the run started.
void finish_run(RunContext& context, const Settings& settings, double start_time);

}  // namespace kestrin
