#include "files/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "files/dos_path.h"
#include "files/file_names.h"
#include "files/open_file.h"
#include "files/record_access.h"
#include "text/error.h"

namespace kestrin {

namespace {

bool is_directory_entry(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool in_memory(const FileTable& files) { return files.impl->in_memory; }

std::string directory_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// A dry run changes no directory, but meets the refusal a run would meet.
void check_directory_writable(const std::string& path, const std::string& what) {
  if (::access(directory_of(path).c_str(), W_OK | X_OK) != 0) fail_with_errno(errno, what);
}

// The files a wildcard name matches. Directories never match a wildcard,
// as DOS leaves them out of a search for files.
std::vector<std::string> matching_files(const std::string& prefix, const std::string& pattern,
                                        const Shadows* shadows) {
  std::vector<std::string> paths;
  for (const std::string& entry : directory_entries(prefix, shadows)) {
    const std::string path = prefix + entry;
    if (wildcard_match(pattern, entry) && !is_directory_entry(path)) paths.push_back(path);
  }
  return paths;
}

std::vector<std::string> files_to_delete(FileTable& files, const DosName& name,
                                         const std::string& prefix) {
  const Shadows* shadows = shadows_of(files);
  if (has_wildcard(name.last)) return matching_files(prefix, name.last, shadows);
  const DirectoryEntry entry = find_entry(prefix, name.last, &files.listings, shadows);
  if (!entry.found) return {};
  return {prefix + entry.name};
}

struct RenameNames {
  ResolvedName from, to;
  std::string what;  // "rename OLD to NEW", for a cause
};

// Resolves both names of a rename and makes the checks both kinds share.
RenameNames rename_names(FileTable& files, const Text& old_name, const Text& new_name) {
  RenameNames names{resolve_in(files, old_name), resolve_in(files, new_name), {}};
  names.what = "rename " + names.from.path + " to " + names.to.path;
  ask_fault(files, FileOp::rename, names.from.error != 0 ? old_name : names.from.path,
            [&] { return names.what; });
  if (names.from.error != 0) fail_because(names.from.error, names.what, names.from.problem);
  if (names.to.error != 0) fail_because(names.to.error, names.what, names.to.problem);
  if (!names.from.exists) fail_with_errno(ENOENT, names.what);
  if (open_in_program(files, names.from.path) ||
      (names.to.exists && open_in_program(files, names.to.path))) {
    fail_because(err::file_already_open, names.what, "the file is open in the program");
  }
  return names;
}

// The bytes of a file that a dry run holds in memory, or reads from disk.
FileBytes bytes_for_memory(FileTable& files, const std::string& path) {
  const auto found = files.impl->shadows.files.find(absolute_path(path));
  if (found != files.impl->shadows.files.end() && found->second != nullptr) return found->second;
  return std::make_shared<std::string>(read_whole_file(files, path));
}

// A dry run's rename: the bytes move to the new name in memory.
void rename_in_memory(FileTable& files, const RenameNames& names) {
  check_directory_writable(names.from.path, names.what);
  check_directory_writable(names.to.path, names.what);
  struct stat from_dir {}, to_dir {};
  if (::stat(directory_of(names.from.path).c_str(), &from_dir) == 0 &&
      ::stat(directory_of(names.to.path).c_str(), &to_dir) == 0 &&
      from_dir.st_dev != to_dir.st_dev) {
    fail_with_errno(EXDEV, names.what);
  }
  const FileBytes bytes = bytes_for_memory(files, names.from.path);
  files.impl->shadows.files[absolute_path(names.to.path)] = bytes;
  files.impl->shadows.files[absolute_path(names.from.path)] = nullptr;
}

void rename_or_fail(FileTable& files, const RenameNames& names) {
  if (in_memory(files)) {
    rename_in_memory(files, names);
  } else if (std::rename(names.from.path.c_str(), names.to.path.c_str()) != 0) {
    fail_with_errno(errno, names.what);
  }
  note_removed(files.listings, names.from.path);
  note_created(files.listings, names.to.path);
}

// The file takes the old one's place as the sysop set that up: a bulletin
// that Maximus reads through its group stays readable to it. Where this
// process may not give the group, or the file system keeps no modes (a FAT
// share), the file keeps what it has.
void take_over_mode(const std::string& old_path, const std::string& new_path) {
  struct stat old {};
  if (::stat(old_path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  const char* path = new_path.c_str();
  if (::chown(path, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Not a member of that group: the file stays in ours.
  }
  if (::chmod(path, old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) != 0) {
    // No modes on this file system.
  }
}

// The new file's bytes reach the disk before it takes the old one's name,
// so that a power cut cannot leave an empty file under that name.
void sync_file(FileTable& files, const std::string& path) {
  const std::string what = "write " + path + " to the disk";
  ask_fault(files, FileOp::sync, path, [&] { return what; });
  if (in_memory(files)) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail_with_errno(errno, what);
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0) fail_with_errno(error, what);
}

// A rename made durable; it has happened either way, so a failure here is
// not one of the rename.
void sync_directory(FileTable& files, const std::string& path) {
  const std::string directory = directory_of(path);
  if (files.fault && files.fault(FileOp::sync, directory) != 0) return;
  if (in_memory(files)) return;
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The file a name stands for: a link is followed to the file it points at.
std::string followed(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  const std::string target = real;
  std::free(real);
  return target;
}

int write_all_at(int fd, const std::string& bytes, std::size_t lands) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::pwrite(fd, bytes.data() + done, lands - done, static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return ENOSPC;
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

// A new file that is not to stay, removed as far as the system lets it.
void discard(FileTable& files, const std::string& path) {
  if (::unlink(path.c_str()) == 0) note_removed(files.listings, path);
}

// The new file beside the old one, written and synced; removed again when
// any of it fails.
void write_new_file(FileTable& files, const std::string& path, const std::string& bytes) {
  const std::string what = "write " + path;
  ask_fault(files, FileOp::open, path, [&] { return "create " + path; });
  if (::unlink(path.c_str()) == 0) {
    note_removed(files.listings, path);
  } else if (errno != ENOENT) {
    fail_with_errno(errno, "remove " + path);
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) fail_with_errno(errno, "create " + path);
  note_created(files.listings, path);
  const auto give_up = [&](const RunError& error) {
    ::close(fd);
    discard(files, path);
    throw error;
  };
  try {
    ask_fault(files, FileOp::write, path, [&] { return what; });
    std::size_t lands = bytes.size();
    if (files.room) {
      const long taken = files.room(path, 0, static_cast<long>(bytes.size()));
      lands = static_cast<std::size_t>(std::clamp(taken, 0L, static_cast<long>(bytes.size())));
    }
    const int e = write_all_at(fd, bytes, lands);
    if (e != 0) fail_with_errno(e, what);
    ask_fault(files, FileOp::sync, path, [&] { return what + " to the disk"; });
    if (::fsync(fd) != 0) fail_with_errno(errno, what + " to the disk");
    ask_fault(files, FileOp::close, path, [&] { return "close " + path; });
  } catch (const RunError& error) {
    give_up(error);
  }
  if (::close(fd) != 0 && errno != EINTR) {
    const int e = errno;
    discard(files, path);
    fail_with_errno(e, "close " + path);
  }
}

}  // namespace

void delete_files(FileTable& files, const Text& name) {
  const DosName parts = split_dos_name(name);
  if (parts.error != 0) {
    fail_because(parts.error, name.empty() ? "delete" : "delete " + name, parts.problem);
  }
  for (const std::string& directory : parts.directories) {
    if (has_wildcard(directory)) {
      fail_because(err::bad_file_name, "delete " + name,
                   "\"*\" and \"?\" may stand only in the last part of the name");
    }
  }
  const Shadows* shadows = shadows_of(files);
  const ResolvedDirectory directory = resolve_directories(parts, &files.listings, shadows);
  const std::string pattern = directory.prefix + parts.last;
  const std::string what = "delete " + pattern;
  ask_fault(files, FileOp::remove, directory.error != 0 ? name : pattern, [&] { return what; });
  if (directory.error != 0) fail_because(err::file_not_found, what, directory.problem);
  const std::vector<std::string> paths = files_to_delete(files, parts, directory.prefix);
  if (paths.empty()) {
    if (has_wildcard(parts.last)) fail_because(err::file_not_found, what, "no file matches");
    fail_with_errno(ENOENT, what);
  }
  for (const std::string& path : paths) {
    if (open_in_program(files, path)) {
      fail_because(err::file_already_open, "delete " + path, "the file is open in the program");
    }
  }
  for (const std::string& path : paths) {
    if (in_memory(files)) {
      check_directory_writable(path, "delete " + path);
      files.impl->shadows.files[absolute_path(path)] = nullptr;
    } else if (::unlink(path.c_str()) != 0) {
      fail_with_errno(errno, "delete " + path);
    }
    note_removed(files.listings, path);
  }
}

void rename_file(FileTable& files, const Text& old_name, const Text& new_name) {
  const RenameNames names = rename_names(files, old_name, new_name);
  if (names.to.exists) fail_with_errno(EEXIST, names.what);
  rename_or_fail(files, names);
}

// rename(2) puts the new file in the place of the old one in one step.
void replace_file(FileTable& files, const Text& old_name, const Text& new_name) {
  prepare_replacement(files, old_name, new_name);
  complete_replacement(files, old_name, new_name);
}

void prepare_replacement(FileTable& files, const Text& old_name, const Text& new_name) {
  const ResolvedName from = resolve_in(files, old_name);
  const ResolvedName to = resolve_in(files, new_name);
  if (from.error != 0 || !from.exists) return;  // the rename reports it
  if (!in_memory(files) && to.error == 0 && to.exists) take_over_mode(to.path, from.path);
  sync_file(files, from.path);
}

void complete_replacement(FileTable& files, const Text& old_name, const Text& new_name) {
  const RenameNames names = rename_names(files, old_name, new_name);
  rename_or_fail(files, names);
  sync_directory(files, names.to.path);
}

bool file_exists(FileTable& files, const Text& name) {
  return resolve_in(files, name).exists;
}

bool is_regular_file(FileTable& files, const Text& name) {
  const ResolvedName resolved = resolve_in(files, name);
  if (!resolved.exists) return false;
  bool exists = false;
  if (shadowed(shadows_of(files), resolved.path, exists)) return exists;
  struct stat st {};
  return ::stat(resolved.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void read_file_in_blocks(FileTable& files, const Text& name,
                         const std::function<void(std::string_view)>& take) {
  if (!file_exists(files, name)) return;
  const FileId file = open_binary_for_reading(files, name);
  const long length = file_length(files, file);
  for (long done = 0; done < length;) {
    const Text block = read_block(files, file, std::min(max_text_length, length - done));
    const long got = byte_position(files, file) - done;
    take(std::string_view(block).substr(0, static_cast<std::size_t>(got)));
    done += got;
    if (got < static_cast<long>(block.size())) break;  // it grew shorter meanwhile
  }
  close(files, file);
}

Checksum checksum_of_file(FileTable& files, const Text& name) {
  Checksum sum;
  read_file_in_blocks(files, name, [&](std::string_view block) { sum.add(block); });
  return sum;
}

std::string read_whole_file(FileTable& files, const Text& name) {
  std::string bytes;
  read_file_in_blocks(files, name, [&](std::string_view block) { bytes += block; });
  return bytes;
}

void write_whole_file(FileTable& files, const Text& name, const std::string& bytes) {
  const ResolvedName resolved = resolve_in(files, name);
  if (resolved.error != 0) {
    fail_because(resolved.error, "write " + resolved.path, resolved.problem);
  }
  const std::string target = resolved.exists ? followed(resolved.path) : resolved.path;
  if (open_in_program(files, target)) {
    fail_because(err::file_already_open, "write " + target, "the file is open in the program");
  }
  if (in_memory(files)) {
    ask_fault(files, FileOp::write, target, [&] { return "write " + target; });
    check_directory_writable(target, "create " + target + ".new");
    files.impl->shadows.files[absolute_path(target)] = std::make_shared<std::string>(bytes);
    note_created(files.listings, target);
    return;
  }
  const std::string fresh = target + ".new";
  write_new_file(files, fresh, bytes);
  take_over_mode(target, fresh);
  const std::string what = "rename " + fresh + " to " + target;
  try {
    ask_fault(files, FileOp::rename, fresh, [&] { return what; });
    if (std::rename(fresh.c_str(), target.c_str()) != 0) fail_with_errno(errno, what);
  } catch (const RunError&) {
    discard(files, fresh);
    throw;
  }
  note_removed(files.listings, fresh);
  note_created(files.listings, target);
  sync_directory(files, target);
}

void sync_directory_of(FileTable& files, const Text& name) {
  sync_directory(files, resolve_in(files, name).path);
}

bool in_same_directory(FileTable& files, const Text& a, const Text& b) {
  struct stat first {}, second {};
  const std::string da = directory_of(resolve_in(files, a).path);
  const std::string db = directory_of(resolve_in(files, b).path);
  if (::stat(da.c_str(), &first) != 0 || ::stat(db.c_str(), &second) != 0) return da == db;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool missing_or_older(FileTable& files, const Text& name, const Text& than) {
  const Shadows* shadows = shadows_of(files);
  const ResolvedName made = resolve_in(files, name);
  const ResolvedName source = resolve_in(files, than);
  if (!source.exists) return false;
  bool exists = false;
  if (shadowed(shadows, source.path, exists)) return true;
  struct stat m {}, s {};
  // Only a regular file is compiled: nobody waits on a FIFO in its place.
  if (::stat(source.path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return false;
  if (!made.exists) return true;
  if (shadowed(shadows, made.path, exists)) return false;
  if (::stat(made.path.c_str(), &m) != 0) return true;
  if (m.st_mtim.tv_sec != s.st_mtim.tv_sec) return m.st_mtim.tv_sec < s.st_mtim.tv_sec;
  return m.st_mtim.tv_nsec < s.st_mtim.tv_nsec;
}

}  // namespace kestrin
