// The names in directories as one run finds them, kept over another disk:
// a directory is read once, when a name is first not found there as
// written, and its listing is then kept up to date with the entries made,
// removed and renamed through this disk, so that a later lookup in it, of
// a name in any letter case, needs no look at the disk below.
//
// A listing cannot see what another process changes. A run holds the lock
// on what runs share while it uses its listings, so that no other run
// changes their directories; where another hand may have changed them (the
// run before, until the lock was ours; the compiler) they are doubted. A
// listing is read in this order: the clock, the directory's stamp (device,
// inode, change and modification times), then the names. A doubted listing
// is confirmed at its next use by one look at its directory: it holds if
// the stamp is the same and was taken after the directory's last change,
// else it is read anew. A stamp whose change time is not older than the
// clock read before it is racy (a change in the same tick of the file
// system's clock leaves it as it was) and confirms nothing; so is one after
// a change of our own, which moves the change time on. A doubted listing is
// confirmed before a change of ours in its directory, never updated blindly.
// Listings over changes in memory hold entries no directory holds: they
// take no stamps, and a doubt forgets them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "files/disk.h"

namespace kestrin {

// One directory's listing as kept.
struct KeptListing {
  std::vector<std::string> names;
  EntryInfo stamp;           // the directory just before its names were read
  bool stamp_holds = false;  // the stamp can confirm the names later
  bool confirmed = true;     // no other hand can have changed them since
};

enum class ListingStamps { taken, none };

class KeptListings final : public Disk {
 public:
  explicit KeptListings(Disk& below, ListingStamps stamps = ListingStamps::taken)
      : below_(below), stamps_(stamps) {}

  void forget() { listings_.clear(); }
  // Another hand may have changed the directories since they were read.
  void doubt();

  int list(const std::string& directory, std::vector<std::string>& names) override;
  const std::vector<std::string>* kept_listing(const std::string& directory) override;
  int open(const std::string& path, int flags, DiskHandle& handle) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int link(const std::string& from, const std::string& to) override;

  int stat(const std::string& path, EntryInfo& info) override { return below_.stat(path, info); }
  int lstat(const std::string& path, EntryInfo& info) override {
    return below_.lstat(path, info);
  }
  int may_change(const std::string& directory) override { return below_.may_change(directory); }
  int real_path(const std::string& path, std::string& real) override {
    return below_.real_path(path, real);
  }
  int sync_directory(const std::string& directory) override {
    return below_.sync_directory(directory);
  }
  int take_access(const std::string& path, const EntryInfo& like) override {
    return below_.take_access(path, like);
  }
  int read_at(DiskHandle handle, char* data, std::size_t n, off_t offset,
              std::size_t& got) override {
    return below_.read_at(handle, data, n, offset, got);
  }
  int write_at(DiskHandle handle, const char* data, std::size_t n, off_t offset) override {
    return below_.write_at(handle, data, n, offset);
  }
  int info(DiskHandle handle, EntryInfo& info) override { return below_.info(handle, info); }
  int truncate(DiskHandle handle, off_t length) override {
    return below_.truncate(handle, length);
  }
  int sync(DiskHandle handle) override { return below_.sync(handle); }
  int lock(DiskHandle handle) override { return below_.lock(handle); }
  int close(DiskHandle handle) override { return below_.close(handle); }

 private:
  KeptListing* confirmed_listing(const std::string& directory);
  int read_listing(const std::string& directory, std::vector<std::string>& names);
  void confirm_before_change(const std::string& path);
  void note_made(const std::string& path);
  void note_gone(const std::string& path);

  Disk& below_;
  ListingStamps stamps_;
  // By the directory's prefix ("" for the current one, else a path ending
  // in "/").
  std::map<std::string, KeptListing> listings_;
};

}  // namespace kestrin
