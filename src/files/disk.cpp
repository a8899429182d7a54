#include "files/disk.h"

#include <unistd.h>

namespace kestrin {

namespace {

std::string current_directory() {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (buffer.size() > 65536) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

const std::vector<std::string>* Disk::kept_listing(const std::string&) { return nullptr; }

const char* entry_kind_text(EntryInfo::Kind kind) {
  switch (kind) {
    case EntryInfo::Kind::directory:
      return "a directory";
    case EntryInfo::Kind::fifo:
      return "a FIFO";
    case EntryInfo::Kind::socket:
      return "a socket";
    case EntryInfo::Kind::character_device:
      return "a character device";
    case EntryInfo::Kind::block_device:
      return "a block device";
    default:
      return "a special file";
  }
}

std::string directory_part(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string absolute_path(const std::string& path) {
  const std::string whole = !path.empty() && path[0] == '/' ? path : current_directory() + "/" + path;
  std::string normal;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (!part.empty() && part != ".") normal += "/" + part;
    start = end + 1;
  }
  return normal.empty() ? "/" : normal;
}

}  // namespace kestrin
