// A disk that keeps every change in memory over another disk, which it only
// reads: the bytes of every file made or written, a removal for every file
// removed, and for a file renamed the file below whose bytes it has, so
// that a rename reads nothing. Lookups, listings and reads see the changes
// over the disk below; what that disk would refuse (a directory whose
// entries may not change, a file that may not be written, a rename across
// file systems, a directory where a file is removed) is asked of it and
// refused as it would be. A file read from below is copied into memory at
// its first change, and every opening of it then reads the copy.
//
// A dry run works on it and throws it away. A run plans on it, and then
// makes its changes real in the order planned_changes gives; a file too
// large to keep in memory (the new bulletin) may be written straight to the
// disk below under a name callers never see (write_through), and moved
// into place with the rest. A name may be pinned: what the disk below held
// under it then is what the plan sees of it from then on, so that a file
// that goes away for a moment below is not taken for one that is missing.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/disk.h"

namespace kestrin {

// One change a plan makes to the disk below, by absolute path.
struct PlannedChange {
  enum class Kind { write, move, remove };
  Kind kind = Kind::write;
  std::string path;
  std::shared_ptr<const std::string> bytes;  // write: what the file is to hold
  std::string from;                          // move: the file below that takes the path
  EntryInfo identity;  // move and remove: the file below (`from` or `path`) as it is now
  int identity_error = 0;  // the errno of the look that took the identity
  bool made = false;       // move: `from` was written through by the plan
};

class MemoryDisk final : public Disk {
 public:
  // A plan's paths are taken from where the process stands when it begins.
  explicit MemoryDisk(Disk& below) : below_(below), here_(current_directory()) {}

  // The changes, in an order in which they can be made one after another:
  // a file is moved away before another takes its name.
  std::vector<PlannedChange> planned_changes();
  // Files made at the name given are made on the disk below, and written
  // there; a rename of one is a move planned like any other.
  void write_through(const std::string& path);
  // Removes from the disk below what was written through, for a plan that
  // is not carried out.
  void discard();
  // What the disk below holds under the path now is what lookups and
  // openings see there from now on, until the plan changes it.
  void pin(const std::string& path);
  // The pinned paths whose state below is no longer the pinned one: another
  // hand has made, replaced, written or removed them since.
  std::vector<std::string> changed_pins();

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
  // A file as the plan has it: its bytes in memory, or the file below whose
  // bytes it has, or neither: removed.
  struct File {
    std::shared_ptr<std::string> bytes;
    std::string below;
    EntryInfo info;  // its kind and identity; the size follows the bytes
    bool removed() const { return bytes == nullptr && below.empty(); }
  };
  // An opening: of a file in memory, or of one below until it changes, or
  // of one written through.
  struct Opening {
    std::string key;
    DiskHandle below = no_handle;
    bool writable = false;
    bool through = false;
  };

  // A path's state below as it was pinned: the answers of lstat and stat.
  struct Pin {
    int error = 0;
    EntryInfo link;
    int followed_error = 0;
    EntryInfo followed;
  };

  // The absolute path by which the plan knows a path.
  std::string key_of(const std::string& path) const { return absolute_path(path, here_); }
  File* file_at(const std::string& key);
  const Pin* pin_at(const std::string& key) const;
  int below_state(const std::string& path, EntryInfo& info);
  void apply_pins(const std::string& prefix, std::vector<std::string>& names);
  int stat_of(const std::string& path, EntryInfo& info, bool follow);
  int open_in_memory(const std::string& key, int flags, DiskHandle& handle);
  int open_below(const std::string& path, const std::string& key, int flags, DiskHandle& handle);
  int open_through(const std::string& path, const std::string& key, int flags,
                   DiskHandle& handle);
  int make_file(const std::string& path, const std::string& key, const EntryInfo* like,
                DiskHandle& handle, int flags);
  int copy_to_memory(Opening& opening);
  int refused_rename(const std::string& from, const std::string& to);
  Opening* opening_of(DiskHandle handle);
  DiskHandle add(Opening opening);
  void touch(File& file);

  Disk& below_;
  const std::string here_;
  std::map<std::string, File> files_;
  std::map<DiskHandle, Opening> openings_;
  std::set<std::string> through_;  // keys written through
  std::map<std::string, std::string> made_through_;  // by key, the path made there
  std::map<std::string, Pin> pins_;
  DiskHandle next_handle_ = 1;
  long long changes_made_ = 0;
  ino_t next_inode_ = 1;
};

}  // namespace kestrin
