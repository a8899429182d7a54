// The end of a normal run: the new bulletin in place, the MECCA compiler run
// on it, the elapsed time reported.
#pragma once

#include "core/run_state.h"

namespace kestrin {

// Never returns.
void finish_run(Run& run);

}  // namespace kestrin
