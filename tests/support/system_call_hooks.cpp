/*
 * Keeps a stack of hook layers over the table of system calls. A constructor builds its layer from
 * the one below, fills the gaps, makes it current and points the table at trampolines that look up
 * the current layer at each call; the destructor steps back to the outer one, so layers must end
 * in the reverse order of their making.
 */
#include "support/system_call_hooks.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

namespace kestrin::testing {

namespace {

SystemCallHooks* current = nullptr;

// Stands in for one call of the table: hands it to the newest layer.
template <auto Hook>
struct Trampoline;
template <class R, class... A, std::function<R(A...)> SystemCallHooks::*Hook>
struct Trampoline<Hook> {
  static R call(A... a) { return (current->*Hook)(a...); }
};

SystemCallHooks system_calls_themselves() {
  const SystemCalls& calls = true_system_calls();
  SystemCallHooks hooks;
#define KESTRIN_THE_SYSTEMS(name) hooks.name = calls.name;
  KESTRIN_SYSTEM_CALLS(KESTRIN_THE_SYSTEMS)
#undef KESTRIN_THE_SYSTEMS
  return hooks;
}

// Each call the layer leaves unset goes to the one below.
SystemCallHooks filled(SystemCallHooks layer, const SystemCallHooks& below) {
#define KESTRIN_FILL(name) \
  if (!layer.name) layer.name = below.name;
  KESTRIN_SYSTEM_CALLS(KESTRIN_FILL)
#undef KESTRIN_FILL
  return layer;
}

}  // namespace

HookedSystemCalls::HookedSystemCalls(
    const std::function<SystemCallHooks(const SystemCallHooks& below)>& make)
    : outer_(current) {
  // A local copy that is gone when the constructor returns: a hook that passes its call on later
  // has to hold the function by value.
  const SystemCallHooks below = outer_ != nullptr ? *outer_ : system_calls_themselves();
  calls_ = filled(make(below), below);
  current = &calls_;
  SystemCalls& calls = system_calls();
#define KESTRIN_HOOK_UP(name) calls.name = Trampoline<&SystemCallHooks::name>::call;
  KESTRIN_SYSTEM_CALLS(KESTRIN_HOOK_UP)
#undef KESTRIN_HOOK_UP
}

HookedSystemCalls::~HookedSystemCalls() { current = outer_; }

std::string file_of_descriptor(int fd, const std::string& directory) {
  struct stat open {}, entry {}, here {};
  if (::fstat(fd, &open) != 0) return "";
  if (::stat(directory.c_str(), &here) == 0 && here.st_dev == open.st_dev &&
      here.st_ino == open.st_ino) {
    return ".";
  }
  std::string found;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string path = directory + "/" + e->d_name;
      // lstat does not follow a symbolic link, so a link to the open file is not taken for it. Of
      // several hard links the first one read wins.
      if (::lstat(path.c_str(), &entry) == 0 && entry.st_dev == open.st_dev &&
          entry.st_ino == open.st_ino) {
        found = e->d_name;
        break;
      }
    }
    ::closedir(dir);
  }
  return found;
}

}  // namespace kestrin::testing
