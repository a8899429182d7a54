// The error traps: one armed at a time, arming replaces. guarded runs one
// unit of work under the armed trap and is the one place where a failure is
// turned into what the trap does: a stop ends the run, a trap that goes on
// returns to its caller's fixed point, the Format file trap falls back to
// "kestrin.for" and runs the unit again.
#pragma once

#include <functional>

#include "core/run_state.h"

namespace kestrin {

// Thrown to end the run; the entry turns it into the exit status.
struct RunEnd {
  int status;
};

void arm(Run& run, Trap trap);

// true when the unit completed, false when it failed and the armed trap
// went on (reset steps, control file, missing bulletin, new day, old
// bulletin). Stops do not return.
bool guarded(Run& run, const std::function<void()>& unit);

enum class CursorAfterStop { row6_column11, row6_column1, not_moved };

// Status line, file line (in capitals), all files closed, the cursor left
// as asked, and the run ended with the exit status of the message.
[[noreturn]] void stop_with_message(Run& run, const Text& message, const Text& file_name,
                                    CursorAfterStop cursor = CursorAfterStop::row6_column11);
[[noreturn]] void end_run(int status);

// 0 for the ends where nobody is listed by design, 1 for every other stop.
int exit_status_of(const Text& message);

}  // namespace kestrin
