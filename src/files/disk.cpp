/*
 * Path and entry helpers for the file layer. absolute_path works on the text alone: it drops empty
 * and "." parts but leaves ".." and links as they stand, so two spellings of one place can still
 * differ.
 */
#include "files/disk.h"

#include <unistd.h>

namespace kestrin {

std::string current_directory() {
  std::vector<char> buffer(256);
  // getcwd fails when the buffer is too small, so it doubles from 256 bytes; a failure with more
  // than 65536 gives "." instead, which also ends the loop for other errors.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (buffer.size() > 65536) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

int stat_after_lstat(Disk& disk, const std::string& path, const EntryInfo* looked_at,
                     EntryInfo& info) {
  // A link says nothing about its target, so it needs a real stat; any other entry's lstat result
  // already serves.
  if (looked_at == nullptr || looked_at->kind == EntryInfo::Kind::link) return disk.stat(path, info);
  info = *looked_at;
  return 0;
}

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
  // The current directory is looked up only for a relative path.
  return absolute_path(path, !path.empty() && path[0] == '/' ? std::string() : current_directory());
}

// Built in one string, a part at a time: a run makes hundreds of these.
std::string absolute_path(const std::string& path, const std::string& from) {
  std::string normal;
  normal.reserve(from.size() + path.size() + 1);
  const auto add_parts = [&normal](const std::string& whole) {
    std::size_t start = 0;
    while (start <= whole.size()) {
      std::size_t end = whole.find('/', start);
      if (end == std::string::npos) end = whole.size();
      const std::size_t length = end - start;
      // From "/home/max", the path "./out//day" gives "/home/max/out/day": the "." and the empty
      // part between the slashes are skipped.
      if (length != 0 && !(length == 1 && whole[start] == '.')) {
        normal += '/';
        normal.append(whole, start, length);
      }
      start = end + 1;
    }
  };
  if (path.empty() || path[0] != '/') add_parts(from);
  add_parts(path);
  // The root itself has no parts and would otherwise come out empty.
  if (normal.empty()) normal = "/";
  return normal;
}

}  // namespace kestrin
