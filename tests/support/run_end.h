// Running one unit of a run the way the run sequence does, under the armed
// trap (status_line and file_line read the panel: support/state_run.h).
#pragma once

#include <functional>

#include "core/run_state.h"

namespace kestrin::testing {

// The exit status of the end the unit reached, or -1 when it returned.
int status_of(Run& run, const std::function<void()>& unit);

}  // namespace kestrin::testing
