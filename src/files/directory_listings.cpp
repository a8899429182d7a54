/*
 * Holds directory listings in a map by path prefix and amends them as entries come and go. Both
 * note functions split the path, let only_listing_of reduce the map to that one prefix, and edit
 * what is left. The pointers handed out lead into the map, so they hold only until the next note
 * or forget_listings.
 */
#include "files/directory_listings.h"

#include <algorithm>

namespace kestrin {

namespace {

struct Place {
  std::string prefix, name;
};

// The prefix keeps its slash to match the map's keys: "out/day.mec" gives "out/" and "day.mec".
Place place_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The listing of the prefix, with every other one dropped; nullptr when that
// directory has none.
std::vector<std::string>* only_listing_of(DirectoryListings& listings, const std::string& prefix) {
  // Moved out before clear() destroys it, then put back. A directory without a listing gets none,
  // since a list of just the new name would pass for the whole directory.
  std::vector<std::string> kept;
  const auto found = listings.names.find(prefix);
  const bool listed = found != listings.names.end();
  if (listed) kept = std::move(found->second);
  listings.names.clear();
  if (!listed) return nullptr;
  return &listings.names.emplace(prefix, std::move(kept)).first->second;
}

}  // namespace

const std::vector<std::string>* listing_read(const DirectoryListings& listings,
                                             const std::string& prefix) {
  if (!listings.kept) return nullptr;
  const auto found = listings.names.find(prefix);
  return found != listings.names.end() ? &found->second : nullptr;
}

const std::vector<std::string>* keep_listing(DirectoryListings& listings, const std::string& prefix,
                                             std::vector<std::string> names) {
  if (!listings.kept) return nullptr;
  return &(listings.names[prefix] = std::move(names));
}

void note_created(DirectoryListings& listings, const std::string& path) {
  if (listings.names.empty()) return;
  const Place place = place_of(path);
  std::vector<std::string>* names = only_listing_of(listings, place.prefix);
  // A file created over an existing one is already listed and must not appear twice.
  if (names != nullptr && std::find(names->begin(), names->end(), place.name) == names->end()) {
    names->push_back(place.name);
  }
}

void note_removed(DirectoryListings& listings, const std::string& path) {
  if (listings.names.empty()) return;
  const Place place = place_of(path);
  std::vector<std::string>* names = only_listing_of(listings, place.prefix);
  if (names == nullptr) return;
  names->erase(std::remove(names->begin(), names->end(), place.name), names->end());
}

void forget_listings(DirectoryListings& listings) { listings.names.clear(); }

}  // namespace kestrin
