// "-RESET": today's date, empty indexes, zero totals, the bulletin removed.
#pragma once

#include "core/run_state.h"

namespace kestrin {

// Always ends the run.
void reset_variables(Run& run);

}  // namespace kestrin
