// Whether a process that a test saw started has ended, for the tests that
// end a command with everything it started.
#pragma once

#include <sys/types.h>

namespace kestrin::testing {

// Waits up to a second for the process to be gone, or a zombie that nobody
// has reaped yet (its parent ended before it).
bool process_ended(pid_t pid);

}  // namespace kestrin::testing
