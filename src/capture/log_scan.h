// The last session of the Maximus log: found from the log's end, then walked
// line by line. Returns only when the session has a caller to list.
#pragma once

#include "capture/log_scan_state.h"

namespace kestrin {

void scan_log(LogScan& scan);

}  // namespace kestrin
