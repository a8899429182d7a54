/*
 * Brings paths to one absolute spelling and looks up under it what a run has made or removed, so
 * the map's keys must be spelled by the same rule.
 */
#include "files/file_shadows.h"

#include <unistd.h>

#include <vector>

namespace kestrin {

namespace {

std::string current_directory() {
  std::vector<char> buffer(256);
  // Any failure doubles the buffer, up to a last try with 131072 bytes.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (buffer.size() > 65536) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

std::string absolute_path(const std::string& path) {
  const std::string whole = !path.empty() && path[0] == '/' ? path : current_directory() + "/" + path;
  std::string normal;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    // From /w, "a//./b/" becomes "/w/a/b".
    if (!part.empty() && part != ".") normal += "/" + part;
    start = end + 1;
  }
  return normal.empty() ? "/" : normal;
}

bool shadowed(const Shadows* shadows, const std::string& path, bool& exists) {
  if (shadows == nullptr || shadows->files.empty()) return false;
  const auto found = shadows->files.find(absolute_path(path));
  if (found == shadows->files.end()) return false;
  // A null entry is still a hit and means removed; without a hit, exists is left as it was.
  exists = found->second != nullptr;
  return true;
}

}  // namespace kestrin
