// The real disk's system calls with a test's hands on them. A layer of
// hooks is made from the calls below it (the system's own, or an earlier
// layer's) and stands in for any of them, passing on the others; the
// newest layer is the first to be called. The table is put back as it was
// when the layer goes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <type_traits>

#include "files/system_calls.h"

namespace kestrin::testing {

// Every call of the table of system_calls.h, by its name there.
#define KESTRIN_SYSTEM_CALLS(X)                                                                   \
  X(open) X(close) X(pread) X(pwrite) X(write) X(fstat) X(stat) X(lstat) X(fcntl) X(ftruncate) \
  X(fsync) X(flock) X(rename) X(link) X(unlink) X(access) X(chown) X(chmod) X(realpath)        \
  X(opendir) X(readdir) X(closedir)

// A hook for the call the table points to.
template <class Call>
using HookOf = std::function<std::remove_pointer_t<Call>>;

struct SystemCallHooks {
#define KESTRIN_HOOK_OF(name) HookOf<decltype(SystemCalls::name)> name;
  KESTRIN_SYSTEM_CALLS(KESTRIN_HOOK_OF)
#undef KESTRIN_HOOK_OF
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
