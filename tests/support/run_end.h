// Running one unit of a run the way the run sequence does, under the armed
// trap (status_line and file_line read the panel: support/state_run.h).
#pragma once

#include <functional>

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin::testing {

// The exit status of the stop the unit reached, or -1 when it returned.
int status_of(RunContext& context, RunFiles& names, const std::function<void()>& unit);

// The exit status of a run that ends with the unit: the stop's, or that of a
// completed run when the unit returns.
int end_status_of(RunContext& context, RunFiles& names, const std::function<void()>& unit);

}  // namespace kestrin::testing
