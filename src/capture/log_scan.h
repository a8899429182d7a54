// The last session of the Maximus log: found from the log's end, then walked
// line by line. Returns only when the session has a caller to list.
#pragma once

#include "capture/log_scan_state.h"

namespace kestrin {

void scan_log(LogScan& scan);

// The task of the log's last session, for a run whose node is not given but
// needed by a name of the configuration; under the log's trap, and a log
// without a session ends the run as the scan does.
int node_of_last_session(RunContext& context, const Settings& settings, const RunFiles& names);

// On the first run of a day, the bulletin of the day before under its fixed
// names "callers.mec" and "callers.bbs" is removed.
void remove_bulletins_of_new_day(RunContext& context, const Variables& variables);

}  // namespace kestrin
