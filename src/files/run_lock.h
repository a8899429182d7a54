// Serialises whole runs that share state (the nodes of one board share the
// data file and the bulletin, wherever each runs from): an advisory flock on
// the directory that holds the data file. A directory and not a lock file in
// it, so that no cleanup of files, however thorough, can let two runs in at
// once; and a run that has taken the lock checks that the name still names
// the directory it locked, else takes it again. The lock is taken on the
// disk the run's files are on (disk.h).
#pragma once

#include <string>

#include "files/disk.h"

namespace kestrin {

enum class LockResult { taken, busy, unavailable };

struct RunLock {
  Disk* disk = nullptr;
  DiskHandle handle = no_handle;
  std::string refusal;  // when unavailable: what was refused and why
};

// Waits up to wait_seconds for the lock on the directory. busy: another run
// held it all that time; unavailable: it cannot be opened or locked at all.
LockResult take_run_lock(Disk& disk, RunLock& lock, const std::string& directory,
                         double wait_seconds);
void release_run_lock(RunLock& lock);

}  // namespace kestrin
