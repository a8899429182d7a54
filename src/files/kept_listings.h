// The names in directories as one run finds them, kept over another disk:
// a directory is read once, when a name is first not found there as
// written, and its listing is then kept up to date with the entries made,
// removed and renamed through this disk, so that a later lookup in it, of
// a name in any letter case, needs no look at the disk below. A listing
// cannot see what another process changes: a run keeps them while it holds
// the lock on what runs share, and forgets them when it has just taken the
// lock (it reads its configuration first) and before it starts the
// compiler.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "files/disk.h"

namespace kestrin {

class KeptListings final : public Disk {
 public:
  explicit KeptListings(Disk& below) : below_(below) {}

  void forget() { names_.clear(); }
  // The listings kept, by the directory's prefix ("" for the current one,
  // else a path ending in "/").
  const std::map<std::string, std::vector<std::string>>& kept() const { return names_; }

  int list(const std::string& directory, std::vector<std::string>& names) override;
  const std::vector<std::string>* kept_listing(const std::string& directory) override;
  int open(const std::string& path, int flags, DiskHandle& handle) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int link(const std::string& from, const std::string& to) override;

  int stat(const std::string& path, EntryInfo& info) override { return below_.stat(path, info); }
  int lstat(const std::string& path, EntryInfo& info) override {
    return below_.lstat(path, info);
  }
  int may_change(const std::string& directory) override { return below_.may_change(directory); }
  int real_path(const std::string& path, std::string& real) override {
    return below_.real_path(path, real);
  }
  int sync_directory(const std::string& directory) override {
    return below_.sync_directory(directory);
  }
  int take_access(const std::string& path, const EntryInfo& like) override {
    return below_.take_access(path, like);
  }
  int read_at(DiskHandle handle, char* data, std::size_t n, off_t offset,
              std::size_t& got) override {
    return below_.read_at(handle, data, n, offset, got);
  }
  int write_at(DiskHandle handle, const char* data, std::size_t n, off_t offset) override {
    return below_.write_at(handle, data, n, offset);
  }
  int info(DiskHandle handle, EntryInfo& info) override { return below_.info(handle, info); }
  int truncate(DiskHandle handle, off_t length) override {
    return below_.truncate(handle, length);
  }
  int sync(DiskHandle handle) override { return below_.sync(handle); }
  int lock(DiskHandle handle) override { return below_.lock(handle); }
  int close(DiskHandle handle) override { return below_.close(handle); }

 private:
  void note_made(const std::string& path);
  void note_gone(const std::string& path);

  Disk& below_;
  std::map<std::string, std::vector<std::string>> names_;
};

}  // namespace kestrin
