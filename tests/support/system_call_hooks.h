// The real disk's system calls with a test's hands on them. A layer of
// hooks is made from the calls below it (the system's own, or an earlier
// layer's) and stands in for any of them, passing on the others; the
// newest layer is the first to be called. The table is put back as it was
// when the layer goes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "files/system_calls.h"

namespace kestrin::testing {

struct SystemCallHooks {
  std::function<ssize_t(int fd, void* data, size_t n, off_t offset)> pread;
  std::function<ssize_t(int fd, const void* data, size_t n, off_t offset)> pwrite;
  std::function<int(int fd)> fsync;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<int(const char* path)> unlink;
};

class HookedSystemCalls {
 public:
  // `make` is handed the calls below, every one of them set.
  explicit HookedSystemCalls(const std::function<SystemCallHooks(const SystemCallHooks& below)>& make);
  ~HookedSystemCalls();
  HookedSystemCalls(const HookedSystemCalls&) = delete;
  HookedSystemCalls& operator=(const HookedSystemCalls&) = delete;

 private:
  SystemCallsScope scope_;
  SystemCallHooks* outer_;
  SystemCallHooks calls_;
};

// Which file of the directory the descriptor is open on ("" for none, "."
// for the directory itself): for hooks that stand in for one file's calls.
std::string file_of_descriptor(int fd, const std::string& directory);

}  // namespace kestrin::testing
