#include "files/file_services.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "files/dos_path.h"
#include "files/file_names.h"
#include "files/open_file.h"
#include "files/record_access.h"
#include "text/error.h"

namespace kestrin {

namespace {

bool is_directory_entry(Disk& disk, const std::string& path) {
  EntryInfo info;
  return disk.lstat(path, info) == 0 && info.kind == EntryInfo::Kind::directory;
}

// The files a wildcard name matches. Directories never match a wildcard,
// as DOS leaves them out of a search for files.
std::vector<std::string> matching_files(Disk& disk, const std::string& prefix,
                                        const std::string& pattern) {
  std::vector<std::string> paths;
  for (const std::string& entry : directory_entries(disk, prefix)) {
    const std::string path = prefix + entry;
    if (wildcard_match(pattern, entry) && !is_directory_entry(disk, path)) paths.push_back(path);
  }
  return paths;
}

std::vector<std::string> files_to_delete(Disk& disk, const DosName& name,
                                         const std::string& prefix) {
  if (has_wildcard(name.last)) return matching_files(disk, prefix, name.last);
  const DirectoryEntry entry = find_entry(disk, prefix, name.last);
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
            [&] { return names.what; }, &names.to.path);
  // A rename's failure is the target's: the file that was to be made.
  if (names.from.error != 0) fail_because(names.from.error, names.what, names.from.problem, names.to.path);
  if (names.to.error != 0) fail_because(names.to.error, names.what, names.to.problem, names.to.path);
  if (!names.from.exists) fail_with_errno(ENOENT, names.what, names.to.path);
  if (open_in_program(files, names.from.path) ||
      (names.to.exists && open_in_program(files, names.to.path))) {
    fail_because(err::file_already_open, names.what, "the file is open in the program", names.to.path);
  }
  return names;
}

void rename_or_fail(FileTable& files, const RenameNames& names) {
  const int e = disk_of(files).rename(names.from.path, names.to.path);
  if (e != 0) fail_with_errno(e, names.what, names.to.path);
}

// The new file's bytes reach the disk before it takes the old one's name,
// so that a power cut cannot leave an empty file under that name.
void sync_file(FileTable& files, const std::string& path) {
  const std::string what = "write " + path + " to the disk";
  ask_fault(files, FileOp::sync, path, [&] { return what; });
  Disk& disk = disk_of(files);
  DiskHandle handle = no_handle;
  int e = disk.open(path, O_RDONLY, handle);
  if (e != 0) fail_with_errno(e, what, path);
  e = disk.sync(handle);
  disk.close(handle);
  if (e != 0) fail_with_errno(e, what, path);
}

// A new file that is not to stay, removed as far as the disk lets it.
void discard(Disk& disk, const std::string& path) {
  const int removed = disk.remove(path);
  static_cast<void>(removed);
}

// Writes the bytes as far as the room seam lets them land, then syncs.
void write_and_sync(FileTable& files, Disk& disk, DiskHandle handle, const std::string& path,
                    const std::string& bytes) {
  const std::string what = "write " + path;
  ask_fault(files, FileOp::write, path, [&] { return what; });
  std::size_t lands = bytes.size();
  if (files.room) {
    const long taken = files.room(path, 0, static_cast<long>(bytes.size()));
    lands = static_cast<std::size_t>(std::clamp(taken, 0L, static_cast<long>(bytes.size())));
  }
  int e = disk.write_at(handle, bytes.data(), lands, 0);
  if (e == 0 && lands < bytes.size()) e = ENOSPC;
  if (e != 0) fail_with_errno(e, what, path);
  ask_fault(files, FileOp::sync, path, [&] { return what + " to the disk"; });
  e = disk.sync(handle);
  if (e != 0) fail_with_errno(e, what + " to the disk", path);
  ask_fault(files, FileOp::close, path, [&] { return "close " + path; });
}

}  // namespace

// The file takes the old one's place as the sysop set that up: a bulletin
// that Maximus reads through its group stays readable to it.
void take_over_access(Disk& disk, const std::string& old_path, const std::string& new_path,
                      const EntryInfo* looked_at) {
  EntryInfo old;
  if (stat_after_lstat(disk, old_path, looked_at, old) != 0 || old.kind != EntryInfo::Kind::regular) {
    return;
  }
  const int taken = disk.take_access(new_path, old);
  static_cast<void>(taken);  // best effort: see Disk::take_access
}

// A rename made durable; it has happened either way, so a failure here is
// not one of the rename, and a refusal of the seam skips it.
void sync_directory(FileTable& files, const std::string& path) {
  sync_directory_at(files, directory_part(path));
}

void sync_directory_at(FileTable& files, const std::string& prefix) {
  const std::string directory = prefix.empty() ? "." : prefix;
  if (files.fault && files.fault(FileOp::sync, directory) != 0) return;
  const int synced = disk_of(files).sync_directory(directory);
  static_cast<void>(synced);
}

// The new file beside the old one, written and synced; removed again when
// any of it fails.
void write_new_file(FileTable& files, const std::string& path, const std::string& bytes) {
  ask_fault(files, FileOp::open, path, [&] { return "create " + path; });
  Disk& disk = disk_of(files);
  const int removed = disk.remove(path);
  if (removed != 0 && removed != ENOENT) fail_with_errno(removed, "remove " + path, path);
  DiskHandle handle = no_handle;
  const int created = disk.open(path, O_WRONLY | O_CREAT | O_EXCL, handle);
  if (created != 0) fail_with_errno(created, "create " + path, path);
  try {
    write_and_sync(files, disk, handle, path, bytes);
  } catch (const RunError&) {
    disk.close(handle);
    discard(disk, path);
    throw;
  }
  const int closed = disk.close(handle);
  if (closed != 0) {
    discard(disk, path);
    fail_with_errno(closed, "close " + path, path);
  }
}

void delete_files(FileTable& files, const Text& name) {
  const DosName parts = split_dos_name(name);
  if (parts.error != 0) {
    fail_because(parts.error, name.empty() ? "delete" : "delete " + name, parts.problem, name);
  }
  for (const std::string& directory : parts.directories) {
    if (has_wildcard(directory)) {
      fail_because(err::bad_file_name, "delete " + name,
                   "\"*\" and \"?\" may stand only in the last part of the name", name);
    }
  }
  Disk& disk = disk_of(files);
  const ResolvedDirectory directory = resolve_directories(disk, parts);
  const std::string pattern = directory.prefix + parts.last;
  const std::string what = "delete " + pattern;
  ask_fault(files, FileOp::remove, directory.error != 0 ? name : pattern, [&] { return what; });
  if (directory.error != 0) fail_because(err::file_not_found, what, directory.problem, pattern);
  const std::vector<std::string> paths = files_to_delete(disk, parts, directory.prefix);
  if (paths.empty()) {
    if (has_wildcard(parts.last)) fail_because(err::file_not_found, what, "no file matches", pattern);
    fail_with_errno(ENOENT, what, pattern);
  }
  for (const std::string& path : paths) {
    if (open_in_program(files, path)) {
      fail_because(err::file_already_open, "delete " + path, "the file is open in the program", path);
    }
  }
  for (const std::string& path : paths) {
    const int e = disk.remove(path);
    if (e != 0) fail_with_errno(e, "delete " + path, path);
  }
}

void rename_file(FileTable& files, const Text& old_name, const Text& new_name) {
  const RenameNames names = rename_names(files, old_name, new_name);
  if (names.to.exists) fail_with_errno(EEXIST, names.what, names.to.path);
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
  if (to.error == 0 && to.exists) take_over_access(disk_of(files), to.path, from.path);
  sync_file(files, from.path);
}

void complete_replacement(FileTable& files, const Text& old_name, const Text& new_name) {
  const RenameNames names = rename_names(files, old_name, new_name);
  rename_or_fail(files, names);
  sync_directory(files, names.to.path);
}

bool file_exists(FileTable& files, const Text& name) { return resolve_in(files, name).exists; }

bool file_is_there(FileTable& files, const Text& name) {
  const ResolvedName resolved = resolve_in(files, name);
  const std::string what = "look for " + resolved.path;
  if (resolved.error != 0) fail_because(resolved.error, what, resolved.problem, resolved.path);
  if (resolved.exists) return true;
  Disk& disk = disk_of(files);
  EntryInfo info;
  int e = disk.lstat(resolved.path, info);
  if (e == 0) return true;
  if (e != ENOENT) fail_with_errno(e, what, resolved.path);
  // Another letter case of the name is missing only where the listing said so.
  std::vector<std::string> names;
  e = disk.list(directory_part(resolved.path), names);
  if (e != 0) fail_with_errno(e, "list the directory of " + resolved.path, resolved.path);
  return false;
}

bool is_regular_file(FileTable& files, const Text& name) {
  const ResolvedName resolved = resolve_in(files, name);
  EntryInfo info;
  return resolved.exists && disk_of(files).stat(resolved.path, info) == 0 &&
         info.kind == EntryInfo::Kind::regular;
}

void read_file_in_blocks(FileTable& files, const Text& name,
                         const std::function<void(std::string_view)>& take) {
  if (!file_exists(files, name)) return;
  const FileId file = open_binary_for_reading(files, name);
  const long length = length_at_opening(files, file);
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
    fail_because(resolved.error, "write " + resolved.path, resolved.problem, resolved.path);
  }
  Disk& disk = disk_of(files);
  // A link at the name is replaced, never written through.
  const std::string& target = resolved.path;
  if (open_in_program(files, target)) {
    fail_because(err::file_already_open, "write " + target, "the file is open in the program", target);
  }
  const std::string fresh = target + ".new";
  write_new_file(files, fresh, bytes);
  take_over_access(disk, target, fresh);
  const std::string what = "rename " + fresh + " to " + target;
  try {
    ask_fault(files, FileOp::rename, fresh, [&] { return what; }, &target);
    const int e = disk.rename(fresh, target);
    if (e != 0) fail_with_errno(e, what, target);
  } catch (const RunError&) {
    discard(disk, fresh);
    throw;
  }
  sync_directory(files, target);
}

void sync_directory_of(FileTable& files, const Text& name) {
  sync_directory(files, resolve_in(files, name).path);
}

bool in_same_directory(FileTable& files, const Text& a, const Text& b) {
  Disk& disk = disk_of(files);
  const std::string da = directory_part(resolve_in(files, a).path);
  const std::string db = directory_part(resolve_in(files, b).path);
  EntryInfo first, second;
  if (disk.stat(da.empty() ? "." : da, first) != 0 || disk.stat(db.empty() ? "." : db, second) != 0) {
    return da == db;
  }
  return first.device == second.device && first.inode == second.inode;
}

bool missing_or_older(FileTable& files, const Text& name, const Text& than) {
  Disk& disk = disk_of(files);
  const ResolvedName made = resolve_in(files, name);
  const ResolvedName source = resolve_in(files, than);
  EntryInfo m, s;
  // Only a regular file is compiled: nobody waits on a FIFO in its place.
  if (!source.exists || disk.stat(source.path, s) != 0 || s.kind != EntryInfo::Kind::regular) {
    return false;
  }
  if (!made.exists || disk.stat(made.path, m) != 0) return true;
  return m.modified_ns < s.modified_ns;
}

}  // namespace kestrin
