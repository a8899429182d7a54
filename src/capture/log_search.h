// The backward search of the log for its last session start: the last
// " MAX  Begin, " in the whole log, its last bytes included. The log is read
// from its end in large blocks that share enough bytes for a marker lying
// across two of them to lie whole in one. Several nodes may write one log:
// the search may be asked for the last session start of one task.
#pragma once

#include <vector>

#include "capture/session_task.h"
#include "files/files.h"

namespace kestrin {

// Position (from 1) of the first byte of the log's last session start
// marker of the task (of any task for any_task), 0 when the log holds none.
long find_last_session_start(FileTable& files, FileId log, long length, int task = any_task);
// The positions of the session start markers that begin from `from` on and
// before `to`, of every task, in their order: read forward in large blocks.
std::vector<long> session_starts_between(FileTable& files, FileId log, long from, long to);
// The task the session start line at that position names.
int task_at(FileTable& files, FileId log, long session_start);

}  // namespace kestrin
