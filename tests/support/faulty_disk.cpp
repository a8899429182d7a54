/*
 * Puts a test's hook in front of each operation of another disk: an error from the hook becomes
 * the result and the disk below is not asked, except by close, which goes through either way.
 * OnAFaultyDisk looks up its current hook at each operation, so refuse takes effect on a disk
 * already in use.
 */
#include "support/faulty_disk.h"

namespace kestrin::testing {

// Each operation: the hook's errno, or the disk below's answer.
#define KESTRIN_ASKED(operation, path, call) \
  if (const int e = asked(operation, path)) return e; \
  return call

int FaultyDisk::stat(const std::string& path, EntryInfo& info) {
  // The macro pastes the call after the test, so a refusal returns before the disk below is
  // reached and info stays untouched.
  KESTRIN_ASKED("stat", path, below_.stat(path, info));
}
int FaultyDisk::lstat(const std::string& path, EntryInfo& info) {
  KESTRIN_ASKED("lstat", path, below_.lstat(path, info));
}
int FaultyDisk::list(const std::string& directory, std::vector<std::string>& names) {
  KESTRIN_ASKED("list", directory, below_.list(directory, names));
}
int FaultyDisk::may_change(const std::string& directory) {
  KESTRIN_ASKED("may_change", directory, below_.may_change(directory));
}
int FaultyDisk::real_path(const std::string& path, std::string& real) {
  KESTRIN_ASKED("real_path", path, below_.real_path(path, real));
}
int FaultyDisk::remove(const std::string& path) {
  KESTRIN_ASKED("remove", path, below_.remove(path));
}
// The hook hears the old name only, so a refusal has to be set on that name, not on the target's.
int FaultyDisk::rename(const std::string& from, const std::string& to) {
  KESTRIN_ASKED("rename", from, below_.rename(from, to));
}

int FaultyDisk::link(const std::string& from, const std::string& to) {
  KESTRIN_ASKED("link", from, below_.link(from, to));
}
int FaultyDisk::sync_directory(const std::string& directory) {
  KESTRIN_ASKED("sync_directory", directory, below_.sync_directory(directory));
}
int FaultyDisk::take_access(const std::string& path, const EntryInfo& like) {
  KESTRIN_ASKED("take_access", path, below_.take_access(path, like));
}
int FaultyDisk::open(const std::string& path, int flags, DiskHandle& handle) {
  KESTRIN_ASKED("open", path, below_.open(path, flags, handle));
}
int FaultyDisk::read_at(DiskHandle handle, char* data, std::size_t n, off_t offset,
                        std::size_t& got) {
  // Operations on an open handle carry no path, so the hook cannot tell one file from another
  // here.
  KESTRIN_ASKED("read_at", "", below_.read_at(handle, data, n, offset, got));
}
int FaultyDisk::write_at(DiskHandle handle, const char* data, std::size_t n, off_t offset) {
  KESTRIN_ASKED("write_at", "", below_.write_at(handle, data, n, offset));
}
int FaultyDisk::info(DiskHandle handle, EntryInfo& info) {
  KESTRIN_ASKED("info", "", below_.info(handle, info));
}
int FaultyDisk::truncate(DiskHandle handle, off_t length) {
  KESTRIN_ASKED("truncate", "", below_.truncate(handle, length));
}
int FaultyDisk::sync(DiskHandle handle) { KESTRIN_ASKED("sync", "", below_.sync(handle)); }
int FaultyDisk::lock(DiskHandle handle) { KESTRIN_ASKED("lock", "", below_.lock(handle)); }
int FaultyDisk::close(DiskHandle handle) {
  // A descriptor is given up even when its close is refused.
  const int e = asked("close");
  const int closed = below_.close(handle);
  // When both fail, the hook's error is the one reported.
  return e != 0 ? e : closed;
}

#undef KESTRIN_ASKED

void OnAFaultyDisk::refuse(const std::string& operation, const std::string& path_end, int e) {
  // Replaces any earlier refusal, so only one is in force at a time; the values are copied and may
  // go out of scope.
  fault = [=](const std::string& op, const std::string& path) {
    // The size test keeps the subtraction below from wrapping when the path is shorter than the
    // ending. "callers.mec" also hits a path ending in "oldcallers.mec".
    const bool hit = op == operation && path.size() >= path_end.size() &&
                     path.compare(path.size() - path_end.size(), path_end.size(), path_end) == 0;
    return hit ? e : 0;
  };
}

}  // namespace kestrin::testing
