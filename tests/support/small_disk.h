// A disk of its own for the tests of a full disk and of a second file
// system: a small tmpfs mounted over a directory while it lives (where the
// tests may mount; they skip elsewhere).
#pragma once

#include <string>

namespace kestrin::testing {

class SmallDisk {
 public:
  // size: as tmpfs takes it, e.g. "64k".
  explicit SmallDisk(const std::string& path, const std::string& size = "64k");
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

  // Fills the disk with one file until only `blocks` blocks are left.
  void fill_leaving(long blocks) const;
  void empty_filler() const;

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace kestrin::testing
