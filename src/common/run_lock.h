// Serialises whole runs that share a directory (several nodes of one board
// run the program from their after-call batches): an advisory flock on one
// file, created when missing and left in place.
#pragma once

#include <string>

namespace kestrin {

enum class LockResult { taken, busy, unavailable };

struct RunLock {
  int fd = -1;
  std::string refusal;  // when unavailable: what was refused and why
};

// Waits up to wait_seconds for the lock. busy: another run held it all that
// time; unavailable: the lock file cannot be opened or locked at all.
LockResult take_run_lock(RunLock& lock, const std::string& path, double wait_seconds);
void release_run_lock(RunLock& lock);

}  // namespace kestrin
