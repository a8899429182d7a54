#include "files/kept_listings.h"

#include <fcntl.h>

#include <algorithm>

namespace kestrin {

namespace {

std::string name_part(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The listing of the prefix, every other one dropped: a listing under
// another prefix might name the same directory. nullptr when that
// directory has none.
std::vector<std::string>* only_listing_of(std::map<std::string, std::vector<std::string>>& names,
                                          const std::string& prefix) {
  std::vector<std::string> kept;
  const auto found = names.find(prefix);
  const bool listed = found != names.end();
  if (listed) kept = std::move(found->second);
  names.clear();
  if (!listed) return nullptr;
  return &names.emplace(prefix, std::move(kept)).first->second;
}

}  // namespace

int KeptListings::list(const std::string& directory, std::vector<std::string>& names) {
  const auto found = names_.find(directory);
  if (found != names_.end()) {
    names = found->second;
    return 0;
  }
  const int e = below_.list(directory, names);
  if (e == 0) names_[directory] = names;
  return e;
}

const std::vector<std::string>* KeptListings::kept_listing(const std::string& directory) {
  const auto found = names_.find(directory);
  return found != names_.end() ? &found->second : nullptr;
}

void KeptListings::note_made(const std::string& path) {
  if (names_.empty()) return;
  std::vector<std::string>* names = only_listing_of(names_, directory_part(path));
  const std::string name = name_part(path);
  if (names != nullptr && std::find(names->begin(), names->end(), name) == names->end()) {
    names->push_back(name);
  }
}

void KeptListings::note_gone(const std::string& path) {
  if (names_.empty()) return;
  std::vector<std::string>* names = only_listing_of(names_, directory_part(path));
  if (names == nullptr) return;
  names->erase(std::remove(names->begin(), names->end(), name_part(path)), names->end());
}

int KeptListings::open(const std::string& path, int flags, DiskHandle& handle) {
  const int e = below_.open(path, flags, handle);
  if (e == 0 && (flags & O_CREAT) != 0) note_made(path);
  return e;
}

int KeptListings::remove(const std::string& path) {
  const int e = below_.remove(path);
  if (e == 0) note_gone(path);
  return e;
}

int KeptListings::rename(const std::string& from, const std::string& to) {
  const int e = below_.rename(from, to);
  if (e == 0) {
    note_gone(from);
    note_made(to);
  }
  return e;
}

int KeptListings::link(const std::string& from, const std::string& to) {
  const int e = below_.link(from, to);
  if (e == 0) note_made(to);
  return e;
}

}  // namespace kestrin
