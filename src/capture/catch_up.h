// The sessions of a log that began after the one its memory knows as
// examined last, and before the log's last session: calls made while runs
// failed, waited for the lock in vain or were not started at all. A run
// lists them before the last one, oldest first, so that none is lost. Only
// sessions of the run's own day go into its bulletin, and only a log that
// one node writes is caught up: in a log that several nodes share, which
// caller belongs to which session is told by the last user record alone,
// and that knows the last caller only.
#pragma once

#include <vector>

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

struct CaughtUpSession {
  long start = 0;  // the position of its session start marker
  long next = 0;   // where the session after it starts
};

struct CatchUp {
  std::vector<CaughtUpSession> sessions;  // oldest first
  int earlier_days = 0;  // passed over: sessions of a day before the run's
  int other_nodes = 0;   // passed over: sessions of a log that other nodes write too
};

// task: the run's node, or any_task. last_start: where the log's last
// session (of the task) starts. A log that the memory does not know, or
// whose remembered session is no longer where it was (a new log), gives
// no session: its last one is listed alone. Under the log's trap; log is
// the log open for binary reading, which is read at other positions.
CatchUp sessions_to_catch_up(RunContext& context, const RunFiles& names,
                             const ListingMemory& memory, int task, FileId log,
                             long last_start);

// How many were passed over, and why, for the sysop; empty for none.
Text passed_over_note(const CatchUp& catch_up, const RunFiles& names);

}  // namespace kestrin
