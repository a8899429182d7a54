// The last session of the Maximus log: found from the log's end, then walked
// line by line. Returns only when the session has a caller to list.
#pragma once

#include "core/run_state.h"

namespace kestrin {

void scan_log(Run& run);

}  // namespace kestrin
