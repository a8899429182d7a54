/*
 * Turns a directory tree into a map of comparable texts, one for each entry.
 */
#include "support/file_tree.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kestrin::testing {

std::map<std::string, std::string> tree_of(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // lstat describes a symbolic link itself, not its target.
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    // st_mode carries both the file type and the permission bits.
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) +
                       "." + std::to_string(st.st_mtim.tv_nsec);
    // Only regular files are opened; opening a pipe, for one, could block.
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      what += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries[std::filesystem::relative(entry.path(), root).string()] = what;
  }
  return entries;
}

}  // namespace kestrin::testing
