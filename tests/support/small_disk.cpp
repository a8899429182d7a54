/*
 * Mounts a tmpfs in the constructor and detaches it in the destructor; a failed mount is kept as a
 * reason instead of thrown, so that the test can decide to skip.
 */
#include "support/small_disk.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kestrin::testing {

SmallDisk::SmallDisk(const std::string& path, const std::string& size) : path_(path) {
  std::filesystem::create_directory(path);
  mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  if (!mounted_) why_ = std::strerror(errno);
}

SmallDisk::~SmallDisk() {
  // A lazy unmount succeeds even while a file on the disk is still open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::fill_leaving(long blocks) const {
  struct statvfs disk {};
  ASSERT_EQ(::statvfs(path_.c_str(), &disk), 0);
  const long free_blocks = static_cast<long>(disk.f_bavail);
  ASSERT_GE(free_blocks, blocks);
  std::ofstream filler(path_ + "/filler", std::ios::binary);
  // With 16 blocks of 4096 bytes free and 2 to leave, this writes 14 * 4096 = 57344 bytes. The
  // check above keeps the difference from going negative.
  filler << std::string(static_cast<size_t>(free_blocks - blocks) * disk.f_frsize, 'x');
  filler.close();
  ASSERT_EQ(::statvfs(path_.c_str(), &disk), 0);
  ASSERT_EQ(static_cast<long>(disk.f_bavail), blocks) << "the disk did not fill as planned";
}

void SmallDisk::empty_filler() const { std::filesystem::remove(path_ + "/filler"); }

}  // namespace kestrin::testing
