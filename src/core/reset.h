// "-RESET": today's date, empty indexes, zero totals, the bulletin removed.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// The whole of a reset run, up to its report "All variables reset.".
void reset_variables(RunContext& context, const Settings& settings, RunFiles& names,
                     Variables& variables);

}  // namespace kestrin
