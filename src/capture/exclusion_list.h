// Callers who are never listed: the EX statements in "exc.(x)".
#pragma once

#include "run/run_state.h"

namespace kestrin {

void check_exclusion_list(Run& run);

}  // namespace kestrin
