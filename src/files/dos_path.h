// The pieces of a DOS file name and their lookup on a POSIX file system:
// splitting a name into its directories and last component, and finding
// each component case-insensitively (an exact entry first, else the first
// entry in byte order whose letters match). file_names.cpp builds single
// names from these; the deletion of files matches wildcards with them.
// Every look goes to the disk given, which may keep its listings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/disk.h"
#include "text/text.h"

namespace kestrin {

struct DosName {
  bool absolute = false;
  std::vector<std::string> directories;  // the components before the last
  std::string last;                      // the last component as written
  int error = 0;                         // 0, 52 empty, 64 malformed
  std::string problem;                   // what is wrong with a malformed name
};

// "\" and "/" separate, a leading drive prefix ("C:") is dropped, repeated
// separators count once. A name without a last component, one holding a
// byte 0 or one too long for the system is malformed.
DosName split_dos_name(const Text& name);

bool has_wildcard(const std::string& component);

struct ResolvedDirectory {
  std::string prefix;   // "" for the current directory, else a path ending in "/"
  int error = 0;        // 0, or 76 when a directory on the way is missing
  std::string problem;  // which directory is missing, for a cause
};

// Resolves the directories of a name. A directory that cannot be searched
// is kept as written, so that the operation itself meets the refusal. When
// one is missing, the prefix goes on with the rest as written, so that a
// cause can name the whole path.
ResolvedDirectory resolve_directories(Disk& disk, const DosName& name);

struct DirectoryEntry {
  std::string name;  // the entry found, or the component as written
  bool found = false;
  // What lstat told of the entry as written, when it was asked and found
  // it (looked_at): a directory that is no link needs no second look.
  bool looked_at = false;
  EntryInfo info;
};

DirectoryEntry find_entry(Disk& disk, const std::string& prefix, const std::string& component);

// The names in the directory, "." and ".." left out, in byte order.
std::vector<std::string> directory_entries(Disk& disk, const std::string& prefix);

bool same_letters(std::string_view a, std::string_view b);

}  // namespace kestrin
