// The disk: everything the program does to files and directories, by POSIX
// path, behind one small interface. Three disks stand behind it: the real
// one, whose system calls go through a table that tests may replace
// (system_calls.h); one that keeps every change in memory over another
// (memory_disk.h), on which a dry run works; and, in the tests, one that
// fails where it is told to. A disk may also keep the listings of the
// directories it has read (kept_listings.h). The file layer (files.h)
// opens, reads and writes through it and finds DOS names with it
// (dos_path.h), so no code above asks which disk it has.
//
// Every operation answers 0 or an errno. Openings never wait: a FIFO opens
// at once. Reads and writes are whole: a read gives fewer bytes than asked
// only at the end of the file, a write writes all of them or fails.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kestrin {

struct EntryInfo {
  enum class Kind { regular, directory, fifo, socket, character_device, block_device, link, other };
  Kind kind = Kind::other;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified_ns = 0;
  long long changed_ns = 0;  // the inode's change time, which no program can set
  mode_t permissions = 0;
  gid_t group = 0;
};

using DiskHandle = int;
constexpr DiskHandle no_handle = -1;

class Disk {
 public:
  virtual ~Disk() = default;

  // Entries by path. stat follows a link, lstat tells of the link itself.
  virtual int stat(const std::string& path, EntryInfo& info) = 0;
  virtual int lstat(const std::string& path, EntryInfo& info) = 0;
  // The names in the directory ("" is the current one), "." and ".." left
  // out, in no order.
  virtual int list(const std::string& directory, std::vector<std::string>& names) = 0;
  // The directory's listing as this disk keeps it, nullptr when it keeps
  // none: a lookup then needs no look at the directory.
  virtual const std::vector<std::string>* kept_listing(const std::string& directory);
  // Whether entries may be made and removed in the directory.
  virtual int may_change(const std::string& directory) = 0;
  virtual int real_path(const std::string& path, std::string& real) = 0;
  virtual int remove(const std::string& path) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // A second name for the file, which keeps its first: EEXIST when `to` is
  // there. A file system without hard links refuses it.
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int sync_directory(const std::string& directory) = 0;
  // Gives the file the group and permission bits of `like`, as far as this
  // process may: a file that takes another's place keeps its access.
  virtual int take_access(const std::string& path, const EntryInfo& like) = 0;

  // Open files. flags are open(2)'s O_RDONLY, O_WRONLY, O_RDWR, O_CREAT,
  // O_EXCL, O_TRUNC and O_DIRECTORY; O_EXCL never follows a link.
  virtual int open(const std::string& path, int flags, DiskHandle& handle) = 0;
  virtual int read_at(DiskHandle handle, char* data, std::size_t n, off_t offset,
                      std::size_t& got) = 0;
  virtual int write_at(DiskHandle handle, const char* data, std::size_t n, off_t offset) = 0;
  virtual int info(DiskHandle handle, EntryInfo& info) = 0;
  virtual int truncate(DiskHandle handle, off_t length) = 0;
  virtual int sync(DiskHandle handle) = 0;
  // An exclusive advisory lock, not waited for: EWOULDBLOCK while another
  // holds it.
  virtual int lock(DiskHandle handle) = 0;
  virtual int close(DiskHandle handle) = 0;
};

// What an entry that is not a regular file is, for the sysop: "a FIFO",
// "a directory" ...
const char* entry_kind_text(EntryInfo::Kind kind);

// The disk of the machine.
Disk& real_disk();

// The directory part of a path, "" for a name in the current directory;
// with its "/" at the end.
std::string directory_part(const std::string& path);
// The path from the root, "." parts and repeated "/" dropped; ".." is kept
// as written.
std::string absolute_path(const std::string& path);
// The same for a path taken from the directory `from` (an absolute path),
// without asking where the process stands.
std::string absolute_path(const std::string& path, const std::string& from);
// Where the process stands, as an absolute path ("." when it cannot tell).
std::string current_directory();
// What stat tells of the path. looked_at is what lstat told of it a moment
// before (nullptr when it was not asked): an entry that is no link is what
// stat would tell, and needs no second look.
int stat_after_lstat(Disk& disk, const std::string& path, const EntryInfo* looked_at,
                     EntryInfo& info);

}  // namespace kestrin
