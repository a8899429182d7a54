/*
 * Resolves a DOS name, looks at the file found and notes its state, to be compared with another
 * stamp.
 */
#include "files/file_stamp.h"

#include "files/file_names.h"

namespace kestrin {

bool FileStamp::same_file_state(const FileStamp& other) const {
  if (exists != other.exists) return false;
  // Two missing files are equal whatever their paths, as the path is not compared.
  if (!exists) return true;
  return device == other.device && inode == other.inode && length == other.length &&
         modified_ns == other.modified_ns && changed_ns == other.changed_ns;
}

FileStamp stamp_of(Disk& disk, const Text& dos_name) {
  return stamp_of(disk, resolve_name(disk, dos_name));
}

FileStamp stamp_of(Disk& disk, const ResolvedName& name) {
  FileStamp stamp;
  stamp.path = name.path;
  EntryInfo info;
  const EntryInfo* looked_at = name.looked_at ? &name.entry : nullptr;
  // An unresolved name, a missing file and a failed look all give exists false, with only the path
  // filled in.
  if (name.error != 0 || !name.exists || stat_after_lstat(disk, name.path, looked_at, info) != 0) {
    return stamp;
  }
  stamp.exists = true;
  stamp.device = info.device;
  stamp.inode = info.inode;
  stamp.length = info.size;
  stamp.modified_ns = info.modified_ns;
  stamp.changed_ns = info.changed_ns;
  return stamp;
}

}  // namespace kestrin
