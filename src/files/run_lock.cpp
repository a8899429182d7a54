#include "files/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace kestrin {

namespace {

// The name still names the directory whose descriptor holds the lock: one
// moved away and replaced in the meantime no longer protects anything.
bool still_named(int fd, const std::string& directory) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(directory.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

LockResult take_run_lock(RunLock& lock, const std::string& directory, double wait_seconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_seconds);
  for (;;) {
    lock.fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.fd < 0) {
      lock.refusal = "open " + directory + ": " + std::strerror(errno);
      return LockResult::unavailable;
    }
    while (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        lock.refusal = "lock " + directory + ": " + std::strerror(errno);
        release_run_lock(lock);
        return LockResult::unavailable;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        release_run_lock(lock);
        return LockResult::busy;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (still_named(lock.fd, directory)) return LockResult::taken;
    release_run_lock(lock);
  }
}

void release_run_lock(RunLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);
  lock.fd = -1;
}

}  // namespace kestrin
