// The system calls of the real disk, through one table, so that a test can
// stand in for any of them: give an EINTR, write or read short, or drop an
// fsync that the program counts on, and see that the program or the tests
// notice. The coarse clock that kept listings compare directory stamps
// with (kept_listings.h) is read through it too. The table is the process's; a test that changes it puts back
// what it found (SystemCallsScope).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace kestrin {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* data, size_t n, off_t offset);
  ssize_t (*pwrite)(int fd, const void* data, size_t n, off_t offset);
  ssize_t (*write)(int fd, const void* data, size_t n);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  int (*fcntl)(int fd, int command, int argument);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*flock)(int fd, int operation);
  int (*rename)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*access)(const char* path, int mode);
  int (*chown)(const char* path, uid_t owner, gid_t group);
  int (*chmod)(const char* path, mode_t mode);
  char* (*realpath)(const char* path, char* resolved);
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* directory);
  int (*closedir)(DIR* directory);
  int (*clock_gettime)(clockid_t clock, struct timespec* time);
};

// The table the real disk calls through.
SystemCalls& system_calls();
// The system's own calls.
const SystemCalls& true_system_calls();

// Puts the table back as it was when it goes.
class SystemCallsScope {
 public:
  SystemCallsScope() : saved_(system_calls()) {}
  ~SystemCallsScope() { system_calls() = saved_; }
  SystemCallsScope(const SystemCallsScope&) = delete;
  SystemCallsScope& operator=(const SystemCallsScope&) = delete;

 private:
  SystemCalls saved_;
};

}  // namespace kestrin
