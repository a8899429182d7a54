/*
 * Wraps the system calls of the table so that one counter numbers them across all names, and the
 * n-th meets the mishap. Each wrapper asks Count::next first, which records the call if a list was
 * given, and then refuses the call, halves it or passes it to the function below. The counter is
 * shared by the wrappers and the SystemCallFaults object.
 */
#include "support/system_call_faults.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <type_traits>

namespace kestrin::testing {

namespace {

// From the current directory when it is below it, "." for the directory.
std::string from_here(const std::string& path) {
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return path;
  const std::string cwd = here;
  if (path == cwd || path == cwd + "/") return ".";
  // The slash is part of the comparison, so that with /tmp/a as the current directory /tmp/ab/x
  // keeps its full path.
  if (path.compare(0, cwd.size() + 1, cwd + "/") == 0) return path.substr(cwd.size() + 1);
  return path;
}

std::string file_named(const char* path) { return path != nullptr ? from_here(path) : ""; }

std::string file_named(int fd) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n < 0 ? "" : from_here(std::string(target, static_cast<size_t>(n)));
}

std::string file_named(DIR* dir) { return dir != nullptr ? file_named(::dirfd(dir)) : ""; }

// The first argument alone names the call, and its type picks the lookup: a path, a descriptor or
// a directory stream. A call with two paths goes by its first.
template <class First, class... Rest>
std::string file_of(First first, Rest...) {
  return file_named(first);
}

template <class R>
R refused(int error) {
  errno = error;
  if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else {
    return static_cast<R>(-1);
  }
}

// A close that fails has released its descriptor all the same, as the
// system's does.
bool releases(const std::string& call) { return call == "close" || call == "closedir"; }

// A descriptor, the bytes and their count: a read or a write.
template <class... A>
constexpr bool is_transfer = false;
template <class D, class... Rest>
constexpr bool is_transfer<int, D, size_t, Rest...> = std::is_pointer_v<D>;

template <class R, class D, class... Rest>
R halved(const std::function<R(int, D, size_t, Rest...)>& below, int fd, D data, size_t n,
         Rest... rest) {
  // A single byte is still moved whole, as half of it would be 0, which a reader takes for the end
  // of the file; 5 bytes become 2.
  return below(fd, data, n > 1 ? n / 2 : n, rest...);
}

}  // namespace

struct SystemCallFaults::Count {
  int n;
  Mishap mishap;
  std::vector<MadeCall>* made;
  int calls = 0;

  // The name comes as a function so that the lookup is made only when a list is kept. calls is at
  // least 1 at the comparison, so an n of 0 never matches.
  template <class Name>
  Mishap next(const char* call, const Name& name) {
    ++calls;
    if (made != nullptr) made->push_back({call, name()});
    return calls == n ? mishap : Mishap{};
  }
};

namespace {

template <class Count, class R, class... A>
std::function<R(A...)> watched(const char* call, std::function<R(A...)> below,
                               std::shared_ptr<Count> count) {
  return [=](A... a) -> R {
    // This comes before the call itself, since a descriptor can no longer be looked up once it is
    // closed.
    const Mishap mishap = count->next(call, [&] { return file_of(a...); });
    if (mishap.error != 0 && releases(call)) below(a...);
    // errno is set after the real close above, which could otherwise overwrite it.
    if (mishap.error != 0) return refused<R>(mishap.error);
    if constexpr (is_transfer<A...>) {
      if (mishap.half) return halved(below, a...);
    }
    return below(a...);
  };
}

}  // namespace

SystemCallFaults::SystemCallFaults(int n, Mishap mishap, std::vector<MadeCall>* made)
    : count_(std::make_shared<Count>(Count{n, mishap, made})),
      hooks_([count = count_](const SystemCallHooks& below) {
        SystemCallHooks hooks;
// The member's name is also the text that releases and moves_bytes compare with, so renaming a
// call in the table means changing them too.
#define KESTRIN_WATCH(name) hooks.name = watched(#name, below.name, count);
        KESTRIN_SYSTEM_CALLS(KESTRIN_WATCH)
#undef KESTRIN_WATCH
        return hooks;
      }) {
}

bool moves_bytes(const MadeCall& made) {
  return made.call == "pread" || made.call == "pwrite" || made.call == "write";
}

std::string describe(const MadeCall& made) { return made.call + " " + made.file; }

}  // namespace kestrin::testing
