// A whole run in a process of its own, started beside others and waited for
// later, as the nodes of a board start theirs: in a directory, with its
// arguments, the clock at a pinned moment and the lock awaited as long as
// the test says. A run may stop itself (SIGSTOP) just before its first file
// operation on a path ending so, in the middle of its work with the lock
// held, until the test lets it go on (SIGCONT).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "system/services.h"

namespace kestrin::testing {

struct ChildRun {
  std::string directory;
  std::vector<std::string> arguments;
  double lock_wait_seconds = 180;
  std::string stops_at;  // empty: it never stops itself
  ClockReading now{1994, 3, 14, 18, 12, 30, 0};
};

struct StartedRun {
  pid_t pid = -1;
  int sentence = -1;  // the pipe the child writes its status line to
};

struct EndedRun {
  int status = -1;  // the exit status, -1 when the child did not exit
  std::string sentence;
};

StartedRun start_run(const ChildRun& how);

// Waits until the run has stopped itself; false when it ended first.
bool wait_until_stopped(const StartedRun& run);

EndedRun wait_for_end(StartedRun& run);

}  // namespace kestrin::testing
