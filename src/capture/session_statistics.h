// The values of the last call, cut from the session's log lines, and the
// call added to the daily totals.
#pragma once

#include "core/run_state.h"

namespace kestrin {

enum class LineAnswer { next_line, end_resetting_minutes, end_keeping_minutes };

// line: the current log line, its CR included.
LineAnswer examine_log_line(Run& run, FileId exclusion_list, const Text& line);
void record_session(Run& run);

}  // namespace kestrin
