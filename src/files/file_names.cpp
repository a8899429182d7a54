/*
 * Joins the pieces from dos_path into whole paths and holds two helpers that touch no disk.
 * resolve_name is the base: it splits the name, refuses wildcards, resolves the directories, then
 * looks up the last component, stopping at the first failure. The path functions below it run it
 * on the real disk and use just the path, so they give a name even when the lookup fails.
 */
#include "files/file_names.h"

#include <cerrno>
#include <climits>

#include "files/dos_path.h"
#include "text/error.h"

namespace kestrin {

ResolvedName resolve_name(Disk& disk, const Text& dos_name) {
  const DosName name = split_dos_name(dos_name);
  if (name.error != 0) return {dos_name, false, name.error, name.problem, false, {}};
  bool wildcard = has_wildcard(name.last);
  for (const std::string& directory : name.directories)
    wildcard = wildcard || has_wildcard(directory);
  if (wildcard) {
    return {dos_name, false, err::bad_file_name, "\"*\" and \"?\" cannot name one file", false, {}};
  }
  const ResolvedDirectory directory = resolve_directories(disk, name);
  if (directory.error != 0) {
    return {directory.prefix + name.last, false, directory.error, directory.problem, false, {}};
  }
  // A last component that is not found is no error: exists is false, error stays 0 and the path
  // can be used to create the file.
  const DirectoryEntry entry = find_entry(disk, directory.prefix, name.last);
  return {directory.prefix + entry.name, entry.found, 0, {}, entry.looked_at, entry.info};
}

std::string path_on_disk(const Text& dos_name) { return resolve_name(real_disk(), dos_name).path; }

std::string canonical_path(const Text& dos_name) {
  Disk& disk = real_disk();
  const std::string path = resolve_name(disk, dos_name).path;
  std::string real;
  if (disk.real_path(path, real) == 0) return real;
  return canonical_name(dos_name);
}

std::string canonical_name(const Text& dos_name) {
  Disk& disk = real_disk();
  const std::string path = resolve_name(disk, dos_name).path;
  std::string real;
  const std::string directory = directory_part(path);
  const std::string last = path.substr(directory.size());
  if (disk.real_path(directory.empty() ? "." : directory, real) == 0) {
    // The root already is a "/": without this case "/" and "x" would give "//x".
    return (real == "/" ? "" : real) + "/" + last;
  }
  return absolute_path(path);
}

// ENOENT becomes file not found even when a directory is what is missing; resolve_name tells the
// two apart beforehand.
int error_number_of_errno(int e) {
  switch (e) {
    case ENOENT:
      return err::file_not_found;
    case ENOTDIR:
      return err::path_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return err::path_file_access_error;
    case ENOSPC:
    case EDQUOT:
      return err::disk_full;
    case EMFILE:
    case ENFILE:
      return err::too_many_files;
    case ENAMETOOLONG:
      return err::bad_file_name;
    case EXDEV:
      return err::rename_across_disks;
    case EEXIST:
      return err::file_already_exists;
    default:
      return err::device_io_error;
  }
}

// "*" takes any run of characters, "?" exactly one; letters match in either
// case. On a mismatch the last "*" takes one character more.
bool wildcard_match(const std::string& pattern, const std::string& name) {
  // star and star_n hold the last "*" and where its run ends. For "*ab" on "aab", the first "a"
  // matches, "b" fails on the second, so the run grows to one character and "ab" then fits.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || lower_letter(pattern[p]) == lower_letter(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over means no match: "*.*" does not match "README", which has no dot.
  return p == pattern.size();
}

}  // namespace kestrin
