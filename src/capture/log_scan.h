// The log's sessions that a run lists: the last one, found from the log's
// end and walked line by line, and before it the sessions of the catch-up
// (catch_up.h), each walked in the same way up to where the next begins.
// Each session walked is remembered, whether it lists a call or nobody.
#pragma once

#include <vector>

#include "capture/catch_up.h"
#include "capture/log_scan_state.h"
#include "core/traps.h"

namespace kestrin {

// What the last session gives: a call to list (its values in the scan's
// call, counted in the totals), or why it lists nobody, as the sentence and
// cause of the run's end.
struct SessionOutcome {
  bool listed = false;
  const char* message = nullptr;
  Text cause;
  CursorAfterStop cursor = CursorAfterStop::row6_column1;
};

struct ScanResult {
  std::vector<CaughtUpCall> caught_up;  // listed before the last session, oldest first
  CatchUp catch_up;                   // the sessions passed over among them
  SessionOutcome last;
};

ScanResult scan_log(LogScan& scan);

// The task of the log's last session, for a run whose node is not given but
// needed by a name of the configuration; under the log's trap, and a log
// without a session ends the run as the scan does.
int node_of_last_session(RunContext& context, const Settings& settings, const RunFiles& names);

// On the first run of a day, the bulletin of the day before under its fixed
// names "callers.mec" and "callers.bbs" is removed; not where they are the
// run's own bulletin, which the run replaces.
void remove_bulletins_of_new_day(RunContext& context, const RunFiles& names,
                                 const Variables& variables);

}  // namespace kestrin
