// What a run that keeps its changes in memory (a dry run) has made of the
// files on disk: by absolute path, the bytes of every file it created or
// wrote, and a removal for every file it deleted or renamed away. Lookups
// and listings of names see these over the directories on disk; nothing of
// them ever reaches the disk.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace kestrin {

using FileBytes = std::shared_ptr<std::string>;

struct Shadows {
  std::map<std::string, FileBytes> files;  // a null FileBytes: removed
};

// The path from the root, "." parts and repeated "/" dropped; ".." is kept
// as written.
std::string absolute_path(const std::string& path);

// Whether the run has made or removed the file at path; when it has, exists
// tells which.
bool shadowed(const Shadows* shadows, const std::string& path, bool& exists);

}  // namespace kestrin
