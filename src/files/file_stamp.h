// What a file is on a disk at one moment, found by its DOS name as every
// name is: whether it is there, which file it is, its length and its times. Two
// stamps that are equal tell that nobody wrote, replaced or removed the file
// between them.
#pragma once

#include <sys/types.h>

#include <string>

#include "files/disk.h"
#include "files/file_names.h"
#include "text/text.h"

namespace kestrin {

struct FileStamp {
  std::string path;  // as found on disk, for a cause
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t length = 0;
  long long modified_ns = 0;
  long long changed_ns = 0;  // the inode's change time, which no program can set

  bool same_file_state(const FileStamp& other) const;
};

FileStamp stamp_of(Disk& disk, const Text& dos_name);
// The same by the name as the disk resolved it a moment before.
FileStamp stamp_of(Disk& disk, const ResolvedName& name);

}  // namespace kestrin
