// A disk that keeps every change in memory over another disk, which it only
// reads: the bytes of every file made or written, and a removal for every
// file removed or renamed away. Lookups, listings and reads see them over
// the disk below; what that disk would refuse (a directory whose entries
// may not change, a file that may not be written, a rename across file
// systems, a directory where a file is removed) is asked of it and refused
// as it would be. A dry run works on it; nothing of it ever reaches the
// disk below. A file read from below is copied into memory at its first
// change, and every opening of it then reads the copy.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "files/disk.h"

namespace kestrin {

class MemoryDisk final : public Disk {
 public:
  explicit MemoryDisk(Disk& below) : below_(below) {}

  // What the disk holds in memory, by absolute path: a file's bytes, or
  // nullptr for a file removed.
  std::map<std::string, std::shared_ptr<const std::string>> changes() const;

  int stat(const std::string& path, EntryInfo& info) override;
  int lstat(const std::string& path, EntryInfo& info) override;
  int list(const std::string& directory, std::vector<std::string>& names) override;
  int may_change(const std::string& directory) override;
  int real_path(const std::string& path, std::string& real) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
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
  // A file as the disk holds it in memory; no bytes: removed.
  struct File {
    std::shared_ptr<std::string> bytes;
    EntryInfo info;  // its kind and identity; size and times follow the bytes
  };
  // An opening: of a file in memory, or of one below until it changes.
  struct Opening {
    std::string key;
    DiskHandle below = no_handle;
    bool writable = false;
  };

  File* file_at(const std::string& key);
  int open_in_memory(const std::string& key, int flags, DiskHandle& handle);
  int open_below(const std::string& path, const std::string& key, int flags, DiskHandle& handle);
  int make_file(const std::string& path, const std::string& key, const EntryInfo* like,
                DiskHandle& handle, int flags);
  int copy_to_memory(Opening& opening);
  int read_below(const std::string& path, std::shared_ptr<std::string>& bytes);
  EntryInfo info_of(const File& file) const;
  DiskHandle add(Opening opening);
  void touch(File& file);

  Disk& below_;
  std::map<std::string, File> files_;
  std::map<DiskHandle, Opening> openings_;
  DiskHandle next_handle_ = 1;
  long long changes_made_ = 0;
  ino_t next_inode_ = 1;
};

}  // namespace kestrin
