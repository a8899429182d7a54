#include "files/memory_disk.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestrin {

namespace {

// A file the disk changes counts as written after every file below it.
constexpr long long changed_in_memory = 4'000'000'000'000'000'000LL;
// Files made in memory have inode numbers of no file below.
constexpr dev_t memory_device = static_cast<dev_t>(-1);

bool writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

// A move into a name goes after the move out of it.
std::vector<PlannedChange> in_order(std::vector<PlannedChange> moves) {
  std::vector<PlannedChange> ordered;
  while (!moves.empty()) {
    auto next = std::find_if(moves.begin(), moves.end(), [&](const PlannedChange& m) {
      return std::none_of(moves.begin(), moves.end(),
                          [&](const PlannedChange& other) { return other.from == m.path; });
    });
    if (next == moves.end()) next = moves.begin();  // a ring of moves: no order holds it
    ordered.push_back(*next);
    moves.erase(next);
  }
  return ordered;
}

std::string directory_of(const std::string& path) {
  const std::string directory = directory_part(path);
  return directory.empty() ? "." : directory;
}

// Whether two answers of a look tell of the same file, unchanged.
bool same_state(int e, const EntryInfo& a, int f, const EntryInfo& b) {
  if (e != f) return false;
  return e != 0 || (a.kind == b.kind && a.device == b.device && a.inode == b.inode &&
                    a.size == b.size && a.modified_ns == b.modified_ns);
}

}  // namespace

MemoryDisk::File* MemoryDisk::file_at(const std::string& key) {
  const auto found = files_.find(key);
  return found != files_.end() ? &found->second : nullptr;
}

const MemoryDisk::Pin* MemoryDisk::pin_at(const std::string& key) const {
  const auto found = pins_.find(key);
  return found != pins_.end() ? &found->second : nullptr;
}

void MemoryDisk::pin(const std::string& path) {
  Pin pin;
  pin.error = below_.lstat(path, pin.link);
  pin.followed_error =
      stat_after_lstat(below_, path, pin.error == 0 ? &pin.link : nullptr, pin.followed);
  pins_[key_of(path)] = pin;
}

std::vector<std::string> MemoryDisk::changed_pins() {
  std::vector<std::string> changed;
  for (const auto& [key, pin] : pins_) {
    EntryInfo now;
    const int e = below_.lstat(key, now);
    if (!same_state(pin.error, pin.link, e, now)) changed.push_back(key);
  }
  return changed;
}

// What the disk below holds under a path, as the plan sees it: the pinned
// state where the path is pinned.
int MemoryDisk::below_state(const std::string& path, EntryInfo& info) {
  if (const Pin* pin = pin_at(key_of(path))) {
    info = pin->link;
    return pin->error;
  }
  return below_.lstat(path, info);
}

void MemoryDisk::touch(File& file) {
  file.info.modified_ns = file.info.changed_ns = changed_in_memory + ++changes_made_;
}

// A file moved here is the file below, as it is there.
int MemoryDisk::stat_of(const std::string& path, EntryInfo& info, bool follow) {
  const std::string key = key_of(path);
  const File* file = file_at(key);
  if (file == nullptr) {
    if (const Pin* pin = pin_at(key)) {
      info = follow ? pin->followed : pin->link;
      return follow ? pin->followed_error : pin->error;
    }
    return follow ? below_.stat(path, info) : below_.lstat(path, info);
  }
  if (file->removed()) return ENOENT;
  if (!file->below.empty()) return below_.lstat(file->below, info);
  info = file->info;
  info.size = static_cast<off_t>(file->bytes->size());
  return 0;
}

int MemoryDisk::stat(const std::string& path, EntryInfo& info) { return stat_of(path, info, true); }

int MemoryDisk::lstat(const std::string& path, EntryInfo& info) {
  return stat_of(path, info, false);
}

// The names below, less those removed, and those the plan has made there.
int MemoryDisk::list(const std::string& directory, std::vector<std::string>& names) {
  const int e = below_.list(directory, names);
  if (e != 0) names.clear();
  const std::string parent = key_of(directory.empty() ? "." : directory);
  const std::string prefix = parent == "/" ? "/" : parent + "/";
  std::set<std::string> there;
  for (const auto& [key, file] : files_) {
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string name = key.substr(prefix.size());
    if (name.empty() || name.find('/') != std::string::npos) continue;
    if (!file.removed()) there.insert(name);
  }
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&](const std::string& name) {
                               return file_at(prefix + name) != nullptr;
                             }),
              names.end());
  names.insert(names.end(), there.begin(), there.end());
  apply_pins(prefix, names);
  return e;
}

// A pinned name is listed as it was pinned, unless the plan has changed it.
void MemoryDisk::apply_pins(const std::string& prefix, std::vector<std::string>& names) {
  for (const auto& [key, pin] : pins_) {
    if (key.compare(0, prefix.size(), prefix) != 0 || file_at(key) != nullptr) continue;
    const std::string name = key.substr(prefix.size());
    if (name.empty() || name.find('/') != std::string::npos) continue;
    const auto listed = std::find(names.begin(), names.end(), name);
    if (pin.error == 0 && listed == names.end()) names.push_back(name);
    if (pin.error != 0 && listed != names.end()) names.erase(listed);
  }
}

int MemoryDisk::may_change(const std::string& directory) { return below_.may_change(directory); }

int MemoryDisk::real_path(const std::string& path, std::string& real) {
  return below_.real_path(path, real);
}

int MemoryDisk::remove(const std::string& path) {
  const std::string key = key_of(path);
  const File* file = file_at(key);
  if (file != nullptr && file->removed()) return ENOENT;
  if (through_.count(key) != 0) {
    // What is left of a file written through is removed for real.
    files_.erase(key);
    made_through_.erase(key);
    return below_.remove(path);
  }
  if (file == nullptr) {
    EntryInfo info;
    const int e = below_state(path, info);
    if (e != 0) return e;
    if (info.kind == EntryInfo::Kind::directory) return EISDIR;
  }
  const int e = below_.may_change(directory_part(path));
  if (e != 0) return e;
  files_[key] = File{};
  return 0;
}

// What the disk below would refuse to a rename.
int MemoryDisk::refused_rename(const std::string& from, const std::string& to) {
  for (const std::string* path : {&from, &to}) {
    const int e = below_.may_change(directory_part(*path));
    if (e != 0) return e;
  }
  EntryInfo from_directory, to_directory;
  if (below_.stat(directory_of(from), from_directory) == 0 &&
      below_.stat(directory_of(to), to_directory) == 0 &&
      from_directory.device != to_directory.device) {
    return EXDEV;
  }
  return 0;
}

// Nothing is read: a file below that is renamed stays what it is below, and
// the plan moves it.
int MemoryDisk::rename(const std::string& from, const std::string& to) {
  const int refused = refused_rename(from, to);
  if (refused != 0) return refused;
  const std::string key = key_of(from);
  File moved;
  if (const File* file = file_at(key)) {
    if (file->removed()) return ENOENT;
    moved = *file;
  } else {
    const int e = below_state(from, moved.info);
    if (e != 0) return e;
    moved.below = from;
  }
  if (moved.bytes != nullptr) touch(moved);
  files_[key_of(to)] = moved;
  files_[key] = File{};
  return 0;
}

// A plan copies by writing; the commit makes links of its own (plan_steps.h).
int MemoryDisk::link(const std::string&, const std::string&) { return ENOTSUP; }

int MemoryDisk::sync_directory(const std::string&) { return 0; }

int MemoryDisk::take_access(const std::string&, const EntryInfo&) { return 0; }

void MemoryDisk::write_through(const std::string& path) { through_.insert(key_of(path)); }

void MemoryDisk::discard() {
  for (const auto& [key, path] : made_through_) {
    const int removed = below_.remove(path);
    static_cast<void>(removed);  // nothing more to undo
  }
  made_through_.clear();
}

DiskHandle MemoryDisk::add(Opening opening) {
  const DiskHandle handle = next_handle_++;
  openings_[handle] = std::move(opening);
  return handle;
}

MemoryDisk::Opening* MemoryDisk::opening_of(DiskHandle handle) {
  const auto found = openings_.find(handle);
  return found != openings_.end() ? &found->second : nullptr;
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

// A file below, or moved here from below: read from there until its first
// change. One to be written is opened for writing below, to meet the
// refusal a run would meet; one to be emptied takes its place in memory.
// A link is never opened for writing: the plan replaces it, as the commit
// does, and only the directory must let that be done.
int MemoryDisk::open_below(const std::string& path, const std::string& key, int flags,
                           DiskHandle& handle) {
  const File* file = file_at(key);
  const std::string below = file != nullptr ? file->below : path;
  EntryInfo info;
  // Only a creation or a writer asks what is there: a reader opens it.
  const bool looks = (flags & O_CREAT) != 0 || writes(flags);
  const bool there = looks && below_state(below, info) == 0;
  if (!there && (flags & O_CREAT) != 0) return make_file(path, key, nullptr, handle, flags);
  if (there && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return EEXIST;
  const bool through = made_through_.count(key_of(below)) != 0;
  const bool link = there && info.kind == EntryInfo::Kind::link && !through;
  if (link && writes(flags)) {
    const int e = below_.may_change(directory_part(path));
    if (e != 0) return e;
  }
  const int below_flags = link ? O_RDONLY : flags & ~(O_CREAT | O_TRUNC | O_EXCL);
  DiskHandle opened = no_handle;
  const int e = below_.open(below, below_flags, opened);
  if (e != 0) return e;
  if ((flags & O_TRUNC) == 0 || !writes(flags)) {
    handle = add({key, opened, writes(flags), through});
    return 0;
  }
  below_.info(opened, info);
  below_.close(opened);
  return make_file(path, key, &info, handle, flags);
}

// Made on the disk below and written there; the plan knows it as the file
// below of its name.
int MemoryDisk::open_through(const std::string& path, const std::string& key, int flags,
                             DiskHandle& handle) {
  DiskHandle opened = no_handle;
  const int e = below_.open(path, flags, opened);
  if (e != 0) return e;
  made_through_[key] = path;
  File file;
  file.below = path;
  files_[key] = file;
  handle = add({key, opened, writes(flags), true});
  return 0;
}

int MemoryDisk::open(const std::string& path, int flags, DiskHandle& handle) {
  if ((flags & O_DIRECTORY) != 0) {
    DiskHandle below = no_handle;
    const int e = below_.open(path, flags, below);
    if (e == 0) handle = add({{}, below, false});
    return e;
  }
  const std::string key = key_of(path);
  if (through_.count(key) != 0 && (flags & O_CREAT) != 0) {
    return open_through(path, key, flags, handle);
  }
  const File* file = file_at(key);
  const Pin* pin = pin_at(key);
  if (file == nullptr && pin != nullptr && pin->error != 0) {
    if ((flags & O_CREAT) == 0) return pin->error;
    return make_file(path, key, nullptr, handle, flags);
  }
  if (file == nullptr || !file->below.empty()) return open_below(path, key, flags, handle);
  if (!file->removed()) return open_in_memory(key, flags, handle);
  if ((flags & O_CREAT) == 0) return ENOENT;
  return make_file(path, key, nullptr, handle, flags);
}

int MemoryDisk::read_at(DiskHandle handle, char* data, std::size_t n, off_t offset,
                        std::size_t& got) {
  const Opening* opening = opening_of(handle);
  if (opening == nullptr) return EBADF;
  if (opening->below != no_handle) return below_.read_at(opening->below, data, n, offset, got);
  const std::string& bytes = *files_[opening->key].bytes;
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
  Opening* opening = opening_of(handle);
  if (opening == nullptr || !opening->writable) return EBADF;
  if (opening->through) return below_.write_at(opening->below, data, n, offset);
  const int e = copy_to_memory(*opening);
  if (e != 0) return e;
  File& file = files_[opening->key];
  std::string& bytes = *file.bytes;
  const auto at = static_cast<std::size_t>(offset);
  if (bytes.size() < at + n) bytes.resize(at + n, '\0');
  bytes.replace(at, n, data, n);
  touch(file);
  return 0;
}

int MemoryDisk::info(DiskHandle handle, EntryInfo& info) {
  const Opening* opening = opening_of(handle);
  if (opening == nullptr) return EBADF;
  if (opening->below != no_handle) return below_.info(opening->below, info);
  const File& file = files_[opening->key];
  info = file.info;
  info.size = static_cast<off_t>(file.bytes->size());
  return 0;
}

int MemoryDisk::truncate(DiskHandle handle, off_t length) {
  Opening* opening = opening_of(handle);
  if (opening == nullptr || !opening->writable) return EBADF;
  if (opening->through) return below_.truncate(opening->below, length);
  const int e = copy_to_memory(*opening);
  if (e != 0) return e;
  File& file = files_[opening->key];
  file.bytes->resize(static_cast<std::size_t>(length), '\0');
  touch(file);
  return 0;
}

int MemoryDisk::sync(DiskHandle handle) {
  const Opening* opening = opening_of(handle);
  if (opening == nullptr) return EBADF;
  return opening->through ? below_.sync(opening->below) : 0;
}

int MemoryDisk::lock(DiskHandle handle) {
  const Opening* opening = opening_of(handle);
  if (opening == nullptr) return EBADF;
  return opening->below != no_handle ? below_.lock(opening->below) : 0;
}

int MemoryDisk::close(DiskHandle handle) {
  const auto found = openings_.find(handle);
  if (found == openings_.end()) return EBADF;
  const DiskHandle below = found->second.below;
  openings_.erase(found);
  return below != no_handle ? below_.close(below) : 0;
}

std::vector<PlannedChange> MemoryDisk::planned_changes() {
  std::vector<PlannedChange> moves, others;
  std::set<std::string> sources;
  for (const auto& [key, file] : files_) {
    PlannedChange change;
    change.path = key;
    if (!file.below.empty()) {
      if (key_of(file.below) == key) continue;  // written through in its place
      change.kind = PlannedChange::Kind::move;
      change.from = key_of(file.below);
      change.identity_error = below_.lstat(change.from, change.identity);
      change.made = made_through_.count(change.from) != 0;
      sources.insert(change.from);
      moves.push_back(change);
    } else if (file.bytes != nullptr) {
      change.bytes = file.bytes;
      others.push_back(change);
    } else if (below_state(key, change.identity) == 0) {
      change.kind = PlannedChange::Kind::remove;
      others.push_back(change);
    }
  }
  // A file moved away is gone by the move.
  others.erase(std::remove_if(others.begin(), others.end(),
                              [&](const PlannedChange& c) {
                                return c.kind == PlannedChange::Kind::remove &&
                                       sources.count(c.path) != 0;
                              }),
               others.end());
  std::vector<PlannedChange> ordered = in_order(std::move(moves));
  ordered.insert(ordered.end(), others.begin(), others.end());
  return ordered;
}

}  // namespace kestrin
