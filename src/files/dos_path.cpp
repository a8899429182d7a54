/*
 * Turns a DOS name into the parts of a POSIX path in two steps. split_dos_name works on the text
 * alone; resolve_directories then walks the directories on the disk given, asking find_entry for
 * each component under the prefix found so far. A prefix is empty or ends in "/", so a name can be
 * appended to it directly. The last component is left to the caller, who looks it up with
 * find_entry or matches it against directory_entries.
 */
#include "files/dos_path.h"


#include <algorithm>
#include <cerrno>
#include <climits>

#include "text/error.h"

namespace kestrin {

namespace {

#ifdef NAME_MAX
constexpr std::size_t longest_component = NAME_MAX;
#else
constexpr std::size_t longest_component = 255;
#endif
#ifdef PATH_MAX
// PATH_MAX counts the terminating zero byte, which a std::string's size does not.
constexpr std::size_t longest_path = PATH_MAX - 1;
#else
constexpr std::size_t longest_path = 4095;
#endif

bool has_drive_prefix(const Text& name) {
  if (name.size() < 2 || name[1] != ':') return false;
  const char d = lower_letter(name[0]);
  return d >= 'a' && d <= 'z';
}

// Empty parts are dropped, so "\a//b" gives "a" and "b". The leading separator is lost with them,
// which is why split_dos_name tests for it separately. "." and ".." come through as ordinary
// components.
std::vector<std::string> components_of(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_letter(a[i]) != lower_letter(b[i])) return false;
  }
  return true;
}

bool has_wildcard(const std::string& component) {
  return component.find_first_of("*?") != std::string::npos;
}

DosName split_dos_name(const Text& name) {
  DosName result;
  if (name.empty()) {
    result.error = err::bad_file_name_or_number;
    result.problem = "the file name is empty";
    return result;
  }
  // "C:\A\B" goes on as "\A\B" and is absolute, while "C:B" becomes the relative "B". "C:" alone
  // leaves nothing and is malformed below.
  const std::string rest = has_drive_prefix(name) ? name.substr(2) : name;
  const bool ends_in_separator = !rest.empty() && (rest.back() == '/' || rest.back() == '\\');
  std::vector<std::string> parts = components_of(rest);
  const bool malformed = parts.empty() || ends_in_separator || rest.size() > longest_path ||
                         rest.find('\0') != std::string::npos ||
                         std::any_of(parts.begin(), parts.end(), [](const std::string& p) {
                           return p.size() > longest_component;
                         });
  if (malformed) {
    result.error = err::bad_file_name;
    result.problem = "not a valid file name";
    return result;
  }
  // rest[0] exists here: an empty rest has no parts and was refused above.
  result.absolute = rest[0] == '/' || rest[0] == '\\';
  result.last = parts.back();
  parts.pop_back();
  result.directories = std::move(parts);
  return result;
}

std::vector<std::string> directory_entries(Disk& disk, const std::string& prefix) {
  std::vector<std::string> names;
  disk.list(prefix, names);
  std::sort(names.begin(), names.end());
  return names;
}

// The entry as written, else the least match in byte order: from the
// directory's listing as the disk keeps it, or else as the disk reads it.
DirectoryEntry find_entry(Disk& disk, const std::string& prefix, const std::string& component) {
  // Starts as a miss that carries the component as written, so a caller can still build the path
  // of a file yet to be made.
  DirectoryEntry found{component, false, false, {}};
  const auto consider = [&](std::string_view name) {
    if (name == "." || name == ".." || !same_letters(name, component)) return;
    // With "Readme" and "README" in the directory, "readme" finds "README", since "E" sorts before
    // "e".
    if (!found.found || std::string_view(found.name) > name) {
      found = {std::string(name), true, false, {}};
    }
  };
  // Listings leave out "." and "..", so a kept one would report them missing; they go to lstat
  // instead.
  const bool listable = component != "." && component != "..";
  const std::vector<std::string>* kept = listable ? disk.kept_listing(prefix) : nullptr;
  if (kept != nullptr) {
    // The exact name must be tried before the loop, which would prefer "README" to an existing
    // "readme".
    if (std::find(kept->begin(), kept->end(), component) != kept->end()) {
      return {component, true, false, {}};
    }
    for (const std::string& name : *kept) consider(name);
    return found;
  }
  EntryInfo info;
  if (disk.lstat(prefix + component, info) == 0) return {component, true, true, info};
  std::vector<std::string> names;
  disk.list(prefix, names);
  for (const std::string& name : names) consider(name);
  return found;
}

ResolvedDirectory resolve_directories(Disk& disk, const DosName& name) {
  ResolvedDirectory result;
  if (name.absolute) result.prefix.push_back('/');
  for (auto component = name.directories.begin(); component != name.directories.end();
       ++component) {
    const DirectoryEntry entry = find_entry(disk, result.prefix, *component);
    const std::string path = result.prefix + entry.name;
    EntryInfo info;
    // A link to a directory must pass as one, so the decision rests on what stat tells, not lstat.
    const int error = stat_after_lstat(disk, path, entry.looked_at ? &entry.info : nullptr, info);
    const bool directory = error == 0 && info.kind == EntryInfo::Kind::directory;
    // Only a definite answer makes the path missing; a refusal to look is
    // left to the operation, which reports it as the system gives it.
    if (!directory && (error == 0 || error == ENOENT || error == ENOTDIR)) {
      result.error = err::path_not_found;
      result.problem = error == 0 ? path + " is not a directory"
                                  : "the directory " + path + " does not exist";
      result.prefix = path + "/";
      for (auto rest = component + 1; rest != name.directories.end(); ++rest) {
        result.prefix += *rest + "/";
      }
      return result;
    }
    result.prefix = path + "/";
  }
  return result;
}

}  // namespace kestrin
