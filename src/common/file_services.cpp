#include "common/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/dos_path.h"
#include "common/error.h"
#include "common/file_names.h"
#include "common/open_file.h"

namespace kestrin {

namespace {

bool is_directory_entry(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The files a wildcard name matches. Directories never match a wildcard,
// as DOS leaves them out of a search for files.
std::vector<std::string> matching_files(const std::string& prefix, const std::string& pattern) {
  std::vector<std::string> paths;
  for (const std::string& entry : directory_entries(prefix)) {
    const std::string path = prefix + entry;
    if (wildcard_match(pattern, entry) && !is_directory_entry(path)) paths.push_back(path);
  }
  return paths;
}

std::vector<std::string> files_to_delete(FileTable& files, const DosName& name,
                                         const std::string& prefix) {
  if (has_wildcard(name.last)) return matching_files(prefix, name.last);
  const DirectoryEntry entry = find_entry(prefix, name.last, &files.listings);
  if (!entry.found) return {};
  return {prefix + entry.name};
}

struct RenameNames {
  ResolvedName from, to;
  std::string what;  // "rename OLD to NEW", for a cause
};

// Resolves both names of a rename and makes the checks both kinds share.
RenameNames rename_names(FileTable& files, const Text& old_name, const Text& new_name) {
  RenameNames names{resolve_name(old_name, &files.listings),
                    resolve_name(new_name, &files.listings), {}};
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

void rename_or_fail(FileTable& files, const RenameNames& names) {
  if (std::rename(names.from.path.c_str(), names.to.path.c_str()) != 0) {
    fail_with_errno(errno, names.what);
  }
  note_removed(files.listings, names.from.path);
  note_created(files.listings, names.to.path);
}

// The file takes the old one's place as the sysop set that up: a bulletin
// that Maximus reads through its group stays readable to it. Where this
// process may not give the group, or the file system keeps no modes (a FAT
// share), the file keeps what it has.
void take_over_mode(const RenameNames& names) {
  struct stat old {};
  if (!names.to.exists || ::stat(names.to.path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
    return;
  }
  const char* path = names.from.path.c_str();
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail_with_errno(errno, what);
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0) fail_with_errno(error, what);
}

// The rename itself made durable; it has happened either way, so a failure
// here is not one of the replacement.
void sync_directory_of(FileTable& files, const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (files.fault && files.fault(FileOp::sync, directory) != 0) return;
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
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
  const ResolvedDirectory directory = resolve_directories(parts, &files.listings);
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
    if (::unlink(path.c_str()) != 0) fail_with_errno(errno, "delete " + path);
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
  const RenameNames names = rename_names(files, old_name, new_name);
  take_over_mode(names);
  sync_file(files, names.from.path);
  rename_or_fail(files, names);
  sync_directory_of(files, names.to.path);
}

}  // namespace kestrin
