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

// A scratch directory made current and a file table on a faulty disk over
// the real one: the disk fails as `fault` answers, which a test sets and
// clears as it goes.
struct OnAFaultyDisk {
  // From now on the disk refuses `operation` with `e` for each path ending so.
  void refuse(const std::string& operation, const std::string& path_end, int e);

  ScratchDir dir;
  CurrentDir cwd{dir.path()};
  DiskFault fault;
  FaultyDisk disk{real_disk(), [this](const std::string& op, const std::string& path) {
                    return fault ? fault(op, path) : 0;
                  }};
  FileTable files{disk};
};

}  // namespace kestrin::testing
