// A disk for the tests that fails where it is told to: over another disk,
// each operation asks the test's hook first, with its name ("open",
// "write_at", "rename" ...) and the path it concerns ("" for one on an open
// file), and fails with the errno the hook answers; 0 hands it on.
#pragma once

#include <functional>
#include <string>

#include "files/disk.h"
#include "files/files.h"
#include "support/test_run.h"

namespace kestrin::testing {

using DiskFault = std::function<int(const std::string& operation, const std::string& path)>;

class FaultyDisk final : public Disk {
 public:
  FaultyDisk(Disk& below, DiskFault fault) : below_(below), fault_(std::move(fault)) {}

  int stat(const std::string& path, EntryInfo& info) override;
  int lstat(const std::string& path, EntryInfo& info) override;
  int list(const std::string& directory, std::vector<std::string>& names) override;
  int may_change(const std::string& directory) override;
  int real_path(const std::string& path, std::string& real) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int link(const std::string& from, const std::string& to) override;
  int sync_directory(const std::string& directory) override;
  int take_access(const std::string& path, const EntryInfo& like) override;
  int open(const std::string& path, int flags, DiskHandle& handle) override;
  int read_at(DiskHandle handle, char* data, std::size_t n, off_t offset,
              std::size_t& got) override;
  int write_at(DiskHandle handle, const char* data, std::size_t n, off_t offset) override;
  int info(DiskHandle handle, EntryInfo& info) override;
  int truncate(DiskHandle handle, off_t length) override;
  int sync(DiskHandle handle) override;
  int lock(DiskHandle handle) override;
  int close(DiskHandle handle) override;

 private:
  int asked(const char* operation, const std::string& path = {}) {
    return fault_ ? fault_(operation, path) : 0;
  }

  Disk& below_;
  DiskFault fault_;
};

// The real disk under a hook that the test may set and clear at any time.
struct HookedRealDisk {
  HookedRealDisk() = default;
  HookedRealDisk(const HookedRealDisk&) = delete;
  HookedRealDisk& operator=(const HookedRealDisk&) = delete;

  DiskFault fault;  // empty: every operation goes on
  FaultyDisk disk{real_disk(), [this](const std::string& operation, const std::string& path) {
                    return fault ? fault(operation, path) : 0;
                  }};
};

// A scratch directory, the current one, whose files the table reaches on
// the real disk under the test's hook.
struct FilesUnderHook {
  ScratchDir dir;
  CurrentDir cwd{dir.path()};
  HookedRealDisk below;
  DiskFault& fault = below.fault;
  FileTable files{below.disk};
};

}  // namespace kestrin::testing
