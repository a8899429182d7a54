// The values of the last call, cut from the session's log lines, and the
// call added to the daily totals.
#pragma once

#include "capture/log_scan_state.h"

namespace kestrin {

enum class LineAnswer { next_line, end_resetting_minutes, end_keeping_minutes };

// line: the current log line, its CR included.
LineAnswer examine_log_line(LogScan& scan, const Text& line);
// Whether the name is the last user record's caller (by name or alias), as
// Maximus compares names: letter case aside, at most 35 characters.
bool names_record_caller(const CallValues& call, const Text& name);
// Adds the call to the daily totals and its session to the listing memory,
// and turns the bytes of the call into its kilobytes. Nothing is saved
// here: the variables reach the data file with the new bulletin, in one
// step (finish_run), so that the totals never count a call the bulletin
// does not list.
void record_session(LogScan& scan);

}  // namespace kestrin
