// DOS file names on a POSIX file system: "\" and "/" both separate
// directories, a drive prefix such as "C:" is dropped, and every component
// resolves case-insensitively (an exact match first, else the first match
// in byte order). A name that does not exist keeps the case of its last
// component as written.
#pragma once

#include <string>

#include "files/disk.h"
#include "text/text.h"

namespace kestrin {

struct ResolvedName {
  // The POSIX path to use. When the name does not resolve: as far as it
  // did, the rest as written (the name as written when it is malformed).
  std::string path;
  bool exists = false;  // a file system entry of that path exists
  int error = 0;        // 0, or 52 empty, 64 bad name, 76 missing directory
  std::string problem;  // when it does not resolve: why, in the sysop's words
  // What lstat told of the path, when the lookup asked it and found it
  // (looked_at): an entry that is no link needs no second look.
  bool looked_at = false;
  EntryInfo entry;
};

// Each component is looked up on the disk given, as it sees the files.
ResolvedName resolve_name(Disk& disk, const Text& dos_name);

// The path by which a cause names a file: as found on the real disk, or as
// far as it resolves and the rest as written.
std::string path_on_disk(const Text& dos_name);

// The file's path from the root with its directories as the system resolves
// them, links followed, so that runs in different directories, or through
// different links, name one file alike. The file itself need not exist.
std::string canonical_path(const Text& dos_name);
// The same with the name's last part as it is, a link there not followed:
// one name whatever is put under it.
std::string canonical_name(const Text& dos_name);

// Errno of a failed system call as the error number of the table.
int error_number_of_errno(int e);

// DOS wildcard match of one name component, case-insensitive.
bool wildcard_match(const std::string& pattern, const std::string& name);

}  // namespace kestrin
