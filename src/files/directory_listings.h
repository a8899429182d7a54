// The names in directories as one run finds them: each directory read once,
// when a name is first not found there as written, and then kept up to date
// with the entries that the file layer itself makes and removes, so that a
// later lookup in that directory, of a name in any letter case, costs no
// look at the disk. A listing cannot see what another process changes: listings
// are kept only while `kept` is set, which the program does for its one run
// (a run holds the lock on what runs share), and they are forgotten once the
// run has the lock (it reads its configuration first) and before it starts
// the compiler. In a dry run, the entries it keeps in memory count as
// made and removed: a listing is read with them and noted with them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kestrin {

struct DirectoryListings {
  bool kept = false;
  // The names of each directory read, "." and ".." left out, by the prefix
  // that names it ("" for the current directory, else a path ending in "/").
  std::map<std::string, std::vector<std::string>> names;
};

// Keeps the names just read of the directory (dos_path.cpp reads them, a
// dry run's changes included); the kept listing, nullptr when listings are
// not kept.
const std::vector<std::string>* keep_listing(DirectoryListings& listings, const std::string& prefix,
                                             std::vector<std::string> names);
// The kept listing of the directory if it has been read; nullptr otherwise.
const std::vector<std::string>* listing_read(const DirectoryListings& listings,
                                             const std::string& prefix);

// The file layer made or removed the entry at path (a prefix and a name).
// A listing under another prefix might name the same directory, so those
// are dropped.
void note_created(DirectoryListings& listings, const std::string& path);
void note_removed(DirectoryListings& listings, const std::string& path);

void forget_listings(DirectoryListings& listings);

}  // namespace kestrin
