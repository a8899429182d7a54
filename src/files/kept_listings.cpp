#include "files/kept_listings.h"

#include <fcntl.h>
#include <time.h>

#include <algorithm>

#include "files/system_calls.h"

namespace kestrin {

namespace {

constexpr long long second_ns = 1'000'000'000;

std::string name_part(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directory_itself(const std::string& prefix) { return prefix.empty() ? "." : prefix; }

// The clock the file systems stamp changes by; 0, which makes every stamp
// racy, when it cannot be read.
long long coarse_now_ns() {
  timespec now{};
  if (system_calls().clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return 0;
  return static_cast<long long>(now.tv_sec) * second_ns + now.tv_nsec;
}

// A change after the reading began leaves a change time from its tick on.
// A stamp in whole seconds may be of a file system that keeps no finer
// time (FAT keeps even seconds): its tick is taken as two seconds.
bool is_racy(const EntryInfo& stamp, long long began) {
  const bool whole_seconds = stamp.changed_ns % second_ns == 0;
  const long long tick_start = whole_seconds ? began - began % (2 * second_ns) : began;
  return stamp.changed_ns >= tick_start;
}

bool same_stamp(const EntryInfo& a, const EntryInfo& b) {
  return a.device == b.device && a.inode == b.inode && a.changed_ns == b.changed_ns &&
         a.modified_ns == b.modified_ns;
}

// The listing of the prefix, every other one dropped: a listing under
// another prefix might name the same directory. Ours moves the change time
// on, so its stamp confirms nothing any more. nullptr when that directory
// has none.
KeptListing* only_listing_of(std::map<std::string, KeptListing>& listings,
                             const std::string& prefix) {
  KeptListing kept;
  const auto found = listings.find(prefix);
  const bool listed = found != listings.end();
  if (listed) kept = std::move(found->second);
  listings.clear();
  if (!listed) return nullptr;
  kept.stamp_holds = false;
  return &listings.emplace(prefix, std::move(kept)).first->second;
}

}  // namespace

void KeptListings::doubt() {
  if (stamps_ == ListingStamps::none) return forget();
  for (auto& [directory, listing] : listings_) listing.confirmed = false;
}

// The directory's listing if it is kept and holds; a doubted one is
// confirmed by one look at its directory, or dropped.
KeptListing* KeptListings::confirmed_listing(const std::string& directory) {
  const auto found = listings_.find(directory);
  if (found == listings_.end()) return nullptr;
  KeptListing& kept = found->second;
  if (!kept.confirmed) {
    EntryInfo now;
    kept.confirmed = kept.stamp_holds && below_.stat(directory_itself(directory), now) == 0 &&
                     same_stamp(now, kept.stamp);
  }
  if (kept.confirmed) return &kept;
  listings_.erase(found);
  return nullptr;
}

// The clock, the stamp, then the names: a change after the stamp leaves
// another stamp, unless it falls in the stamp's tick, which makes it racy.
int KeptListings::read_listing(const std::string& directory, std::vector<std::string>& names) {
  KeptListing kept;
  if (stamps_ == ListingStamps::taken) {
    const long long began = coarse_now_ns();
    kept.stamp_holds = below_.stat(directory_itself(directory), kept.stamp) == 0 &&
                       !is_racy(kept.stamp, began);
  }
  const int e = below_.list(directory, names);
  if (e != 0) return e;
  kept.names = names;
  listings_[directory] = std::move(kept);
  return 0;
}

int KeptListings::list(const std::string& directory, std::vector<std::string>& names) {
  if (const KeptListing* kept = confirmed_listing(directory)) {
    names = kept->names;
    return 0;
  }
  return read_listing(directory, names);
}

const std::vector<std::string>* KeptListings::kept_listing(const std::string& directory) {
  const KeptListing* kept = confirmed_listing(directory);
  return kept != nullptr ? &kept->names : nullptr;
}

// Once our change is made, the directory's stamp can no longer tell
// whether another hand changed it before.
void KeptListings::confirm_before_change(const std::string& path) {
  confirmed_listing(directory_part(path));
}

void KeptListings::note_made(const std::string& path) {
  if (listings_.empty()) return;
  KeptListing* kept = only_listing_of(listings_, directory_part(path));
  const std::string name = name_part(path);
  if (kept != nullptr && std::find(kept->names.begin(), kept->names.end(), name) == kept->names.end()) {
    kept->names.push_back(name);
  }
}

void KeptListings::note_gone(const std::string& path) {
  if (listings_.empty()) return;
  KeptListing* kept = only_listing_of(listings_, directory_part(path));
  if (kept == nullptr) return;
  kept->names.erase(std::remove(kept->names.begin(), kept->names.end(), name_part(path)),
                    kept->names.end());
}

int KeptListings::open(const std::string& path, int flags, DiskHandle& handle) {
  const bool creates = (flags & O_CREAT) != 0;
  if (creates) confirm_before_change(path);
  const int e = below_.open(path, flags, handle);
  if (e == 0 && creates) note_made(path);
  return e;
}

int KeptListings::remove(const std::string& path) {
  confirm_before_change(path);
  const int e = below_.remove(path);
  if (e == 0) note_gone(path);
  return e;
}

int KeptListings::rename(const std::string& from, const std::string& to) {
  confirm_before_change(from);
  confirm_before_change(to);
  const int e = below_.rename(from, to);
  if (e == 0) {
    note_gone(from);
    note_made(to);
  }
  return e;
}

int KeptListings::link(const std::string& from, const std::string& to) {
  confirm_before_change(to);
  const int e = below_.link(from, to);
  if (e == 0) note_made(to);
  return e;
}

}  // namespace kestrin
