/*
 * Takes a lock on a directory by polling until a deadline, and gives it up by closing the handle.
 * After locking, take_run_lock compares device and inode to see that the path still leads to the
 * locked directory; if not, it releases and starts again from the open. RunLock carries the handle
 * for as long as the lock is held.
 */
#include "files/run_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace kestrin {

namespace {

// The name still names the directory whose opening holds the lock: one
// moved away and replaced in the meantime no longer protects anything.
bool still_named(Disk& disk, DiskHandle held, const std::string& directory) {
  EntryInfo locked, named;
  return disk.info(held, locked) == 0 && disk.stat(directory, named) == 0 &&
         locked.device == named.device && locked.inode == named.inode;
}

}  // namespace

LockResult take_run_lock(Disk& disk, RunLock& lock, const std::string& directory,
                         double wait_seconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_seconds);
  lock.disk = &disk;
  for (;;) {
    const int opened = disk.open(directory, O_RDONLY | O_DIRECTORY, lock.handle);
    if (opened != 0) {
      lock.handle = no_handle;
      lock.refusal = "open " + directory + ": " + std::strerror(opened);
      return LockResult::unavailable;
    }
    for (int e = disk.lock(lock.handle); e != 0; e = disk.lock(lock.handle)) {
      if (e != EWOULDBLOCK) {
        lock.refusal = "lock " + directory + ": " + std::strerror(e);
        release_run_lock(lock);
        return LockResult::unavailable;
      }
      // Checked only after a failed try, so a wait of 0 seconds still makes one attempt.
      if (std::chrono::steady_clock::now() >= deadline) {
        release_run_lock(lock);
        return LockResult::busy;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (still_named(disk, lock.handle, directory)) return LockResult::taken;
    // The old handle must be closed first, as the next open overwrites it.
    release_run_lock(lock);
  }
}

void release_run_lock(RunLock& lock) {
  if (lock.disk != nullptr && lock.handle != no_handle) lock.disk->close(lock.handle);
  // Cleared so that a second release does nothing.
  lock.handle = no_handle;
}

}  // namespace kestrin
