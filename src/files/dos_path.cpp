#include "files/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "files/directory_listings.h"
#include "text/error.h"

namespace kestrin {

namespace {

#ifdef NAME_MAX
constexpr std::size_t longest_component = NAME_MAX;
#else
constexpr std::size_t longest_component = 255;
#endif
#ifdef PATH_MAX
constexpr std::size_t longest_path = PATH_MAX - 1;
#else
constexpr std::size_t longest_path = 4095;
#endif

bool has_drive_prefix(const Text& name) {
  if (name.size() < 2 || name[1] != ':') return false;
  const char d = lower_letter(name[0]);
  return d >= 'a' && d <= 'z';
}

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

std::string directory_of(const std::string& prefix) { return prefix.empty() ? "." : prefix; }

bool is_directory(const std::string& path, int& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    return false;
  }
  return S_ISDIR(st.st_mode);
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
  result.absolute = rest[0] == '/' || rest[0] == '\\';
  result.last = parts.back();
  parts.pop_back();
  result.directories = std::move(parts);
  return result;
}

namespace {

// Gives `visit` each name in the directory as the run sees it, "." and ".."
// left out, in no order: the disk's, less those a dry run removed, then
// those a dry run made that the disk does not hold. false when the
// directory cannot be read.
template <class Visit>
bool visit_entries(const std::string& prefix, const Shadows* shadows, const Visit& visit) {
  DIR* dir = ::opendir(directory_of(prefix).c_str());
  if (dir != nullptr) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool exists = true;
      if (shadowed(shadows, prefix + std::string(name), exists) && !exists) continue;
      visit(name);
    }
    ::closedir(dir);
  }
  if (shadows == nullptr || shadows->files.empty()) return dir != nullptr;
  const std::string directory = absolute_path(directory_of(prefix));
  const std::string parent = directory == "/" ? "/" : directory + "/";
  for (const auto& [path, bytes] : shadows->files) {
    if (bytes == nullptr || path.compare(0, parent.size(), parent) != 0) continue;
    const std::string name = path.substr(parent.size());
    if (name.empty() || name.find('/') != std::string::npos) continue;
    struct stat st {};
    // One the disk holds was met in the directory already.
    if (dir != nullptr && ::lstat((prefix + name).c_str(), &st) == 0) continue;
    visit(std::string_view(name));
  }
  return dir != nullptr;
}

// The entry as written is there, as the run has left it.
bool exists_as_written(const std::string& path, const Shadows* shadows) {
  bool exists = false;
  if (shadowed(shadows, path, exists)) return exists;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<std::string> directory_entries(const std::string& prefix, const Shadows* shadows) {
  std::vector<std::string> names;
  visit_entries(prefix, shadows, [&](std::string_view name) { names.emplace_back(name); });
  std::sort(names.begin(), names.end());
  return names;
}

// The entry as written, else the least match in byte order: from the kept
// listing of the directory when there is one, else from the disk, in one
// pass over the directory (no list of its names is made, let alone sorted).
DirectoryEntry find_entry(const std::string& prefix, const std::string& component,
                          DirectoryListings* listings, const Shadows* shadows) {
  DirectoryEntry found{component, false};
  const auto consider = [&](std::string_view name) {
    if (name == "." || name == ".." || !same_letters(name, component)) return;
    if (!found.found || std::string_view(found.name) > name) found = {std::string(name), true};
  };
  const bool listable = component != "." && component != "..";
  const std::vector<std::string>* names =
      listings != nullptr && listable ? listing_read(*listings, prefix) : nullptr;
  if (names != nullptr) {
    if (std::find(names->begin(), names->end(), component) != names->end()) {
      return {component, true};
    }
    for (const std::string& name : *names) consider(name);
    return found;
  }
  if (exists_as_written(prefix + component, shadows)) return {component, true};
  if (listings != nullptr && listings->kept) {
    std::vector<std::string> read;
    if (visit_entries(prefix, shadows, [&](std::string_view name) { read.emplace_back(name); })) {
      names = keep_listing(*listings, prefix, std::move(read));
      for (const std::string& name : *names) consider(name);
      return found;
    }
  }
  visit_entries(prefix, shadows, consider);
  return found;
}

ResolvedDirectory resolve_directories(const DosName& name, DirectoryListings* listings,
                                      const Shadows* shadows) {
  ResolvedDirectory result;
  if (name.absolute) result.prefix.push_back('/');
  for (auto component = name.directories.begin(); component != name.directories.end();
       ++component) {
    const DirectoryEntry entry = find_entry(result.prefix, *component, listings, shadows);
    const std::string path = result.prefix + entry.name;
    int error = 0;
    const bool directory = is_directory(path, error);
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
