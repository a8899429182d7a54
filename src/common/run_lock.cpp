/*
 * Polls a non-blocking exclusive flock until a deadline; on success the descriptor stays open in
 * RunLock, because closing it is what drops the lock.
 */
#include "common/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <thread>

namespace kestrin {

LockResult take_run_lock(RunLock& lock, const std::string& path, double wait_seconds) {
  lock.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  const int refused = errno;
  // flock needs no write access, so a read-only descriptor serves where creating or writing is
  // refused.
  if (lock.fd < 0) lock.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (lock.fd < 0) {
    // The refusal of the creation says more than that of the mere opening.
    lock.refusal = "open " + path + ": " + std::strerror(errno == ENOENT ? refused : errno);
    return LockResult::unavailable;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_seconds);
  for (;;) {
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0) return LockResult::taken;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    // Checked after an attempt, so a wait of 0 still tries once.
    if (std::chrono::steady_clock::now() >= deadline) {
      release_run_lock(lock);
      return LockResult::busy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Composed before the release, whose close may change errno.
  lock.refusal = "lock " + path + ": " + std::strerror(errno);
  release_run_lock(lock);
  return LockResult::unavailable;
}

void release_run_lock(RunLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);
  // A second release then closes nothing.
  lock.fd = -1;
}

}  // namespace kestrin
