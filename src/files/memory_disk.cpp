#include "files/memory_disk.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace kestrin {

namespace {

// A file the disk changes counts as written after every file below it.
constexpr long long changed_in_memory = 4'000'000'000'000'000'000LL;
// Files made in memory have inode numbers of no file below.
constexpr dev_t memory_device = static_cast<dev_t>(-1);

bool writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

}  // namespace

std::map<std::string, std::shared_ptr<const std::string>> MemoryDisk::changes() const {
  std::map<std::string, std::shared_ptr<const std::string>> all;
  for (const auto& [key, file] : files_) all[key] = file.bytes;
  return all;
}

MemoryDisk::File* MemoryDisk::file_at(const std::string& key) {
  const auto found = files_.find(key);
  return found != files_.end() ? &found->second : nullptr;
}

EntryInfo MemoryDisk::info_of(const File& file) const {
  EntryInfo info = file.info;
  info.size = static_cast<off_t>(file.bytes->size());
  return info;
}

void MemoryDisk::touch(File& file) {
  file.info.modified_ns = file.info.changed_ns = changed_in_memory + ++changes_made_;
}

int MemoryDisk::stat(const std::string& path, EntryInfo& info) {
  const File* file = file_at(absolute_path(path));
  if (file == nullptr) return below_.stat(path, info);
  if (file->bytes == nullptr) return ENOENT;
  info = info_of(*file);
  return 0;
}

int MemoryDisk::lstat(const std::string& path, EntryInfo& info) {
  const File* file = file_at(absolute_path(path));
  if (file == nullptr) return below_.lstat(path, info);
  if (file->bytes == nullptr) return ENOENT;
  info = info_of(*file);
  return 0;
}

// The names below, less those removed, and those made in memory.
int MemoryDisk::list(const std::string& directory, std::vector<std::string>& names) {
  const int e = below_.list(directory, names);
  if (e != 0) names.clear();
  const std::string parent = absolute_path(directory.empty() ? "." : directory);
  const std::string prefix = parent == "/" ? "/" : parent + "/";
  std::set<std::string> made;
  for (const auto& [key, file] : files_) {
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string name = key.substr(prefix.size());
    if (name.empty() || name.find('/') != std::string::npos) continue;
    if (file.bytes != nullptr) made.insert(name);
  }
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&](const std::string& name) {
                               const File* file = file_at(prefix + name);
                               return file != nullptr && (file->bytes == nullptr || made.count(name));
                             }),
              names.end());
  names.insert(names.end(), made.begin(), made.end());
  return e;
}

int MemoryDisk::may_change(const std::string& directory) { return below_.may_change(directory); }

int MemoryDisk::real_path(const std::string& path, std::string& real) {
  return below_.real_path(path, real);
}

int MemoryDisk::remove(const std::string& path) {
  const std::string key = absolute_path(path);
  const File* file = file_at(key);
  if (file != nullptr && file->bytes == nullptr) return ENOENT;
  if (file == nullptr) {
    EntryInfo info;
    const int e = below_.lstat(path, info);
    if (e != 0) return e;
    if (info.kind == EntryInfo::Kind::directory) return EISDIR;
  }
  const int e = below_.may_change(directory_part(path));
  if (e != 0) return e;
  files_[key] = File{};
  return 0;
}

int MemoryDisk::read_below(const std::string& path, std::shared_ptr<std::string>& bytes) {
  DiskHandle handle = no_handle;
  int e = below_.open(path, O_RDONLY, handle);
  if (e != 0) return e;
  EntryInfo info;
  e = below_.info(handle, info);
  bytes = std::make_shared<std::string>(static_cast<size_t>(e == 0 ? info.size : 0), '\0');
  std::size_t got = 0;
  if (e == 0) e = below_.read_at(handle, bytes->data(), bytes->size(), 0, got);
  bytes->resize(got);
  below_.close(handle);
  return e;
}

int MemoryDisk::rename(const std::string& from, const std::string& to) {
  for (const std::string* path : {&from, &to}) {
    const int e = below_.may_change(directory_part(*path));
    if (e != 0) return e;
  }
  EntryInfo from_directory, to_directory;
  if (below_.stat(directory_part(from).empty() ? "." : directory_part(from), from_directory) == 0 &&
      below_.stat(directory_part(to).empty() ? "." : directory_part(to), to_directory) == 0 &&
      from_directory.device != to_directory.device) {
    return EXDEV;
  }
  const std::string key = absolute_path(from);
  File moved;
  if (const File* file = file_at(key)) {
    if (file->bytes == nullptr) return ENOENT;
    moved = *file;
  } else {
    const int e = below_.lstat(from, moved.info);
    if (e != 0) return e;
    const int read = read_below(from, moved.bytes);
    if (read != 0) return read;
  }
  touch(moved);
  files_[absolute_path(to)] = moved;
  files_[key] = File{};
  return 0;
}

int MemoryDisk::sync_directory(const std::string&) { return 0; }

int MemoryDisk::take_access(const std::string&, const EntryInfo&) { return 0; }

DiskHandle MemoryDisk::add(Opening opening) {
  const DiskHandle handle = next_handle_++;
  openings_[handle] = std::move(opening);
  return handle;
}

// A file made in memory; `like` is the file below it takes the place of.
int MemoryDisk::make_file(const std::string& path, const std::string& key, const EntryInfo* like,
                          DiskHandle& handle, int flags) {
  const int e = below_.may_change(directory_part(path));
  if (e != 0 && like == nullptr) return e;
  File file;
  file.bytes = std::make_shared<std::string>();
  if (like != nullptr) {
    file.info = *like;
  } else {
    file.info.kind = EntryInfo::Kind::regular;
    file.info.device = memory_device;
    file.info.inode = next_inode_++;
    file.info.permissions = 0644;
  }
  touch(file);
  files_[key] = file;
  handle = add({key, no_handle, writes(flags)});
  return 0;
}

int MemoryDisk::open_in_memory(const std::string& key, int flags, DiskHandle& handle) {
  if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return EEXIST;
  if ((flags & O_TRUNC) != 0) {
    File& changed = files_[key];
    changed.bytes = std::make_shared<std::string>();
    touch(changed);
  }
  handle = add({key, no_handle, writes(flags)});
  return 0;
}

// A file below: read from there until its first change. A file to be
// written is opened for writing below, to meet the refusal a run would
// meet; one to be emptied takes its place in memory at once.
int MemoryDisk::open_below(const std::string& path, const std::string& key, int flags,
                           DiskHandle& handle) {
  EntryInfo info;
  const bool there = below_.lstat(path, info) == 0;
  if (!there && (flags & O_CREAT) != 0) return make_file(path, key, nullptr, handle, flags);
  if (there && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return EEXIST;
  DiskHandle below = no_handle;
  const int e = below_.open(path, flags & ~(O_CREAT | O_TRUNC | O_EXCL), below);
  if (e != 0) return e;
  if ((flags & O_TRUNC) == 0 || !writes(flags)) {
    handle = add({key, below, writes(flags)});
    return 0;
  }
  below_.info(below, info);
  below_.close(below);
  return make_file(path, key, &info, handle, flags);
}

int MemoryDisk::open(const std::string& path, int flags, DiskHandle& handle) {
  if ((flags & O_DIRECTORY) != 0) {
    DiskHandle below = no_handle;
    const int e = below_.open(path, flags, below);
    if (e == 0) handle = add({{}, below, false});
    return e;
  }
  const std::string key = absolute_path(path);
  const File* file = file_at(key);
  if (file == nullptr) return open_below(path, key, flags, handle);
  if (file->bytes != nullptr) return open_in_memory(key, flags, handle);
  if ((flags & O_CREAT) == 0) return ENOENT;
  return make_file(path, key, nullptr, handle, flags);
}

int MemoryDisk::read_at(DiskHandle handle, char* data, std::size_t n, off_t offset,
                        std::size_t& got) {
  const auto found = openings_.find(handle);
  if (found == openings_.end()) return EBADF;
  const Opening& opening = found->second;
  if (opening.below != no_handle) return below_.read_at(opening.below, data, n, offset, got);
  const std::string& bytes = *files_[opening.key].bytes;
  got = 0;
  if (offset < static_cast<off_t>(bytes.size())) {
    got = std::min(n, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(data, bytes.data() + offset, got);
  }
  return 0;
}

// The file's bytes come into memory, and every opening of it reads them
// there from now on.
int MemoryDisk::copy_to_memory(Opening& opening) {
  if (opening.below == no_handle) return 0;
  File file;
  int e = below_.info(opening.below, file.info);
  if (e != 0) return e;
  file.bytes = std::make_shared<std::string>(static_cast<size_t>(file.info.size), '\0');
  std::size_t got = 0;
  e = below_.read_at(opening.below, file.bytes->data(), file.bytes->size(), 0, got);
  if (e != 0) return e;
  file.bytes->resize(got);
  files_[opening.key] = file;
  for (auto& [id, other] : openings_) {
    if (other.key != opening.key || other.below == no_handle) continue;
    below_.close(other.below);
    other.below = no_handle;
  }
  return 0;
}

int MemoryDisk::write_at(DiskHandle handle, const char* data, std::size_t n, off_t offset) {
  const auto found = openings_.find(handle);
  if (found == openings_.end() || !found->second.writable) return EBADF;
  const int e = copy_to_memory(found->second);
  if (e != 0) return e;
  File& file = files_[found->second.key];
  std::string& bytes = *file.bytes;
  const auto at = static_cast<std::size_t>(offset);
  if (bytes.size() < at + n) bytes.resize(at + n, '\0');
  bytes.replace(at, n, data, n);
  touch(file);
  return 0;
}

int MemoryDisk::info(DiskHandle handle, EntryInfo& info) {
  const auto found = openings_.find(handle);
  if (found == openings_.end()) return EBADF;
  if (found->second.below != no_handle) return below_.info(found->second.below, info);
  info = info_of(files_[found->second.key]);
  return 0;
}

int MemoryDisk::truncate(DiskHandle handle, off_t length) {
  const auto found = openings_.find(handle);
  if (found == openings_.end() || !found->second.writable) return EBADF;
  const int e = copy_to_memory(found->second);
  if (e != 0) return e;
  File& file = files_[found->second.key];
  file.bytes->resize(static_cast<std::size_t>(length), '\0');
  touch(file);
  return 0;
}

int MemoryDisk::sync(DiskHandle handle) { return openings_.count(handle) != 0 ? 0 : EBADF; }

int MemoryDisk::lock(DiskHandle handle) {
  const auto found = openings_.find(handle);
  if (found == openings_.end()) return EBADF;
  return found->second.below != no_handle ? below_.lock(found->second.below) : 0;
}

int MemoryDisk::close(DiskHandle handle) {
  const auto found = openings_.find(handle);
  if (found == openings_.end()) return EBADF;
  const DiskHandle below = found->second.below;
  openings_.erase(found);
  return below != no_handle ? below_.close(below) : 0;
}

}  // namespace kestrin
