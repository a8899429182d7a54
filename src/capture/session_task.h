// The node (Maximus's task) that a session start line names:
// "+ 14 Mar 17:58:03 MAX  Begin, v3.03 (task=2)"; a line without a task part
// is task 0, as Maximus writes it for a board of one node.
#pragma once

#include <string_view>

#include "core/run_state.h"  // most_task

namespace kestrin {

// Any task: the session start of whichever node comes last.
constexpr int any_task = -1;

// bytes: the log from a session start marker's first byte on; only the
// bytes up to the first line end count.
int task_of_session_start(std::string_view bytes);

}  // namespace kestrin
