#include "support/system_call_hooks.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

namespace kestrin::testing {

namespace {

SystemCallHooks* current = nullptr;

ssize_t hooked_pread(int fd, void* data, size_t n, off_t offset) {
  return current->pread(fd, data, n, offset);
}
ssize_t hooked_pwrite(int fd, const void* data, size_t n, off_t offset) {
  return current->pwrite(fd, data, n, offset);
}
int hooked_fsync(int fd) { return current->fsync(fd); }
int hooked_rename(const char* from, const char* to) { return current->rename(from, to); }
int hooked_open(const char* path, int flags, mode_t mode) {
  return current->open(path, flags, mode);
}
int hooked_unlink(const char* path) { return current->unlink(path); }

SystemCallHooks system_calls_themselves() {
  const SystemCalls& calls = true_system_calls();
  return {calls.pread, calls.pwrite, calls.fsync, calls.rename, calls.open, calls.unlink};
}

// Each call the layer leaves unset goes to the one below.
SystemCallHooks filled(SystemCallHooks layer, const SystemCallHooks& below) {
  if (!layer.pread) layer.pread = below.pread;
  if (!layer.pwrite) layer.pwrite = below.pwrite;
  if (!layer.fsync) layer.fsync = below.fsync;
  if (!layer.rename) layer.rename = below.rename;
  if (!layer.open) layer.open = below.open;
  if (!layer.unlink) layer.unlink = below.unlink;
  return layer;
}

}  // namespace

HookedSystemCalls::HookedSystemCalls(
    const std::function<SystemCallHooks(const SystemCallHooks& below)>& make)
    : outer_(current) {
  const SystemCallHooks below = outer_ != nullptr ? *outer_ : system_calls_themselves();
  calls_ = filled(make(below), below);
  current = &calls_;
  SystemCalls& calls = system_calls();
  calls.pread = hooked_pread;
  calls.pwrite = hooked_pwrite;
  calls.fsync = hooked_fsync;
  calls.rename = hooked_rename;
  calls.open = hooked_open;
  calls.unlink = hooked_unlink;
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
