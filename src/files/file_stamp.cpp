#include "files/file_stamp.h"

#include <sys/stat.h>

#include "files/file_names.h"

namespace kestrin {

namespace {

long long nanoseconds(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

}  // namespace

bool FileStamp::same_file_state(const FileStamp& other) const {
  if (exists != other.exists) return false;
  if (!exists) return true;
  return device == other.device && inode == other.inode && length == other.length &&
         modified_ns == other.modified_ns && changed_ns == other.changed_ns;
}

FileStamp stamp_of(const Text& dos_name) {
  const ResolvedName name = resolve_name(dos_name);
  FileStamp stamp;
  stamp.path = name.path;
  struct stat st {};
  if (name.error != 0 || !name.exists || ::stat(name.path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.length = st.st_size;
  stamp.modified_ns = nanoseconds(st.st_mtim);
  stamp.changed_ns = nanoseconds(st.st_ctim);
  return stamp;
}

}  // namespace kestrin
