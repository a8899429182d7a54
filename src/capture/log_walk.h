// The forward walk through the last session: one 90-byte read per line at
// an explicit position, grown to hold the whole of a longer line, each
// examined line handed to the session statistics, until the sign-off line,
// the end line, the end of the log or a stretch of equal blocks ends it. A
// log whose session start line ends in LF alone (Maximus for UNIX) is cut at
// LF; any other at CR, its LF passed over.
#pragma once

#include "capture/log_scan_state.h"

namespace kestrin {

enum class WalkEnd { resetting_minutes, keeping_minutes };

// session_start: position of the session start marker's first byte.
WalkEnd walk_session(LogScan& scan, FileId log, long session_start);

}  // namespace kestrin
