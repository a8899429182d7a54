/*
 * Checks that stamp_of reports the existence, length, inode and device of the file a name leads
 * to, through either letter case, a symbolic link and kept listings.
 */
#include "files/file_stamp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

// A stamp tells of the file the name finds, a link followed, whichever
// way the lookup found it.
TEST(FileStamp, TellsOfTheFileTheNameFinds) {
  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  dir.write("max.log", "twelve bytes");
  dir.write("other.log", "four");
  ASSERT_EQ(::symlink("max.log", dir.file("link.log").c_str()), 0);
  struct stat target {};
  ASSERT_EQ(::stat(dir.file("max.log").c_str(), &target), 0);
  // The link is in the table because its own length would be 7, that of the path it holds, and not
  // the 12 bytes of its target.
  const struct {
    const char* name;
    bool kept_listings;
  } cases[] = {{"max.log", false}, {"MAX.LOG", false}, {"link.log", false},
               {"LINK.LOG", true}, {"max.log", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileTable files;
    // Listings must be switched on before disk_of is asked for the table's disk.
    if (c.kept_listings) keep_listings(files);
    const FileStamp stamp = stamp_of(disk_of(files), c.name);
    ASSERT_TRUE(stamp.exists);
    EXPECT_EQ(stamp.length, 12);
    EXPECT_EQ(stamp.inode, target.st_ino);
    EXPECT_EQ(stamp.device, target.st_dev);
  }
  EXPECT_FALSE(stamp_of(real_disk(), "gone.log").exists);
}

}  // namespace
}  // namespace kestrin
