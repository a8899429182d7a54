// The real disk: the system calls, each through the table of
// system_calls.h, retried on EINTR, and reads and writes taken to their end
// however short each call falls.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/disk.h"
#include "files/system_calls.h"

namespace kestrin {

namespace {

EntryInfo::Kind kind_of(mode_t mode) {
  using Kind = EntryInfo::Kind;
  if (S_ISREG(mode)) return Kind::regular;
  if (S_ISDIR(mode)) return Kind::directory;
  if (S_ISFIFO(mode)) return Kind::fifo;
  if (S_ISSOCK(mode)) return Kind::socket;
  if (S_ISCHR(mode)) return Kind::character_device;
  if (S_ISBLK(mode)) return Kind::block_device;
  if (S_ISLNK(mode)) return Kind::link;
  return Kind::other;
}

long long nanoseconds(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

EntryInfo info_of(const struct stat& st) {
  EntryInfo info;
  info.kind = kind_of(st.st_mode);
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.size = st.st_size;
  info.modified_ns = nanoseconds(st.st_mtim);
  info.changed_ns = nanoseconds(st.st_ctim);
  info.permissions = st.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  info.group = st.st_gid;
  return info;
}

// 0 or the errno of a call that answers -1 on failure, tried again while it
// is interrupted.
template <class Call>
int answer_of(const Call& call) {
  for (;;) {
    if (call() == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

class RealDisk final : public Disk {
 public:
  int stat(const std::string& path, EntryInfo& info) override {
    struct stat st {};
    const int e = answer_of([&] { return system_calls().stat(path.c_str(), &st); });
    if (e == 0) info = info_of(st);
    return e;
  }

  int lstat(const std::string& path, EntryInfo& info) override {
    struct stat st {};
    const int e = answer_of([&] { return system_calls().lstat(path.c_str(), &st); });
    if (e == 0) info = info_of(st);
    return e;
  }

  // A listing that is interrupted is read again from its start: where a
  // directory stream stands after a failed call is not told.
  int list(const std::string& directory, std::vector<std::string>& names) override {
    for (;;) {
      const int e = list_once(directory, names);
      if (e != EINTR) return e;
    }
  }

  int list_once(const std::string& directory, std::vector<std::string>& names) {
    const SystemCalls& calls = system_calls();
    DIR* dir = calls.opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return errno;
    names.clear();
    errno = 0;
    while (const dirent* entry = calls.readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int e = errno;
    calls.closedir(dir);
    return e;
  }

  int may_change(const std::string& directory) override {
    const char* path = directory.empty() ? "." : directory.c_str();
    return answer_of([&] { return system_calls().access(path, W_OK | X_OK); });
  }

  int real_path(const std::string& path, std::string& real) override {
    char* resolved = system_calls().realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return errno;
    real = resolved;
    std::free(resolved);
    return 0;
  }

  int remove(const std::string& path) override {
    return answer_of([&] { return system_calls().unlink(path.c_str()); });
  }

  int rename(const std::string& from, const std::string& to) override {
    return answer_of([&] { return system_calls().rename(from.c_str(), to.c_str()); });
  }

  int link(const std::string& from, const std::string& to) override {
    return answer_of([&] { return system_calls().link(from.c_str(), to.c_str()); });
  }

  int sync_directory(const std::string& directory) override {
    DiskHandle handle = no_handle;
    const int e = open(directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY, handle);
    if (e != 0) return e;
    const int synced = sync(handle);
    close(handle);
    return synced;
  }

  // Best effort: not a member of that group, or a file system that keeps
  // no modes (a FAT share), leaves the file as it is.
  int take_access(const std::string& path, const EntryInfo& like) override {
    const SystemCalls& calls = system_calls();
    const int owned = calls.chown(path.c_str(), static_cast<uid_t>(-1), like.group);
    const int moded = calls.chmod(path.c_str(), like.permissions);
    return owned == 0 && moded == 0 ? 0 : errno;
  }

  int open(const std::string& path, int flags, DiskHandle& handle) override;

  int read_at(DiskHandle handle, char* data, std::size_t n, off_t offset,
              std::size_t& got) override {
    got = 0;
    while (got < n) {
      const ssize_t r =
          system_calls().pread(handle, data + got, n - got, offset + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return errno;
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return 0;
  }

  // A write of nothing, where bytes were to go, is a full disk. A device
  // that has no positions (a terminal) is written in order.
  int write_at(DiskHandle handle, const char* data, std::size_t n, off_t offset) override {
    bool in_order = false;
    for (std::size_t done = 0; done < n;) {
      const SystemCalls& calls = system_calls();
      const ssize_t w = in_order ? calls.write(handle, data + done, n - done)
                                 : calls.pwrite(handle, data + done, n - done,
                                                offset + static_cast<off_t>(done));
      if (w < 0 && errno == ESPIPE && !in_order) {
        in_order = true;
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      if (w == 0) return ENOSPC;
      done += static_cast<std::size_t>(w);
    }
    return 0;
  }

  int info(DiskHandle handle, EntryInfo& info) override {
    struct stat st {};
    const int e = answer_of([&] { return system_calls().fstat(handle, &st); });
    if (e == 0) info = info_of(st);
    return e;
  }

  int truncate(DiskHandle handle, off_t length) override {
    return answer_of([&] { return system_calls().ftruncate(handle, length); });
  }

  int sync(DiskHandle handle) override {
    return answer_of([&] { return system_calls().fsync(handle); });
  }

  int lock(DiskHandle handle) override {
    return answer_of([&] { return system_calls().flock(handle, LOCK_EX | LOCK_NB); });
  }

  // An interrupted close has closed the descriptor all the same.
  int close(DiskHandle handle) override {
    if (system_calls().close(handle) == 0 || errno == EINTR) return 0;
    return errno;
  }
};

// Opened without waiting, so that a FIFO never holds the run. Only text
// output may go to a device (as /dev/null): one opened for writing alone is
// written as usual from then on (a regular file does not heed the flag).
// No opening for writing follows a link: a link planted at a name the
// program writes cannot make it write elsewhere.
int RealDisk::open(const std::string& path, int flags, DiskHandle& handle) {
  int all = flags | O_NONBLOCK | O_CLOEXEC;
  if ((flags & O_EXCL) != 0 || (flags & O_ACCMODE) != O_RDONLY) all |= O_NOFOLLOW;
  const SystemCalls& calls = system_calls();
  int fd = -1;
  for (;;) {
    fd = calls.open(path.c_str(), all, 0666);
    if (fd >= 0 || errno != EINTR) break;
  }
  if (fd < 0) return errno;
  // A file made by an exclusive creation is a regular one.
  const bool made = (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0;
  struct stat st {};
  if ((flags & O_ACCMODE) == O_WRONLY && !made && calls.fstat(fd, &st) == 0 &&
      !S_ISREG(st.st_mode)) {
    calls.fcntl(fd, F_SETFL, calls.fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
  }
  handle = fd;
  return 0;
}

}  // namespace

Disk& real_disk() {
  static RealDisk disk;
  return disk;
}

}  // namespace kestrin
