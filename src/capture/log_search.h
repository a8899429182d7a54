// The backward search of the log for its last session start: the last
// " MAX  Begin, " in the whole log, its last bytes included. The log is read
// from its end in large blocks that share enough bytes for a marker lying
// across two of them to lie whole in one.
#pragma once

#include "common/files.h"

namespace kestrin {

// Position (from 1) of the first byte of the log's last session start
// marker, 0 when the log holds none.
long find_last_session_start(FileTable& files, FileId log, long length);

}  // namespace kestrin
