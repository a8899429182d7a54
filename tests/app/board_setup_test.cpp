// Whole runs on the test installation as a sysop sets a board up on Linux:
// the bulletin on a file system of its own and readable through its group,
// links left in the place of the files a run makes anew.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/fixtures.h"
#include "support/small_disk.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

bool is_link(const testing::ScratchDir& dir, const std::string& name) {
  struct stat st {};
  return ::lstat(dir.file(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The bulletin (OU) on a small tmpfs of its own, the rest on the disk of the
// current directory: the new bulletin is written beside the old one, so
// every run completes.
TEST(BoardSetup, BulletinOnAFileSystemOfItsOwn) {
  testing::TestRun t;
  testing::copy_fixture("board", t.dir);
  const testing::SmallDisk disk(t.dir.file("misc"));
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (" << disk.why() << ")";
  std::string config = t.dir.read("kestrin.cfg");
  config.replace(config.find("-OUcallers"), 10, "-OUmisc/callers");
  t.dir.write("kestrin.cfg", config);
  for (int run = 1; run <= 2; ++run) {
    if (run == 2) testing::append_next_call(t.dir);
    EXPECT_EQ(testing::run_board(t), 0) << "run " << run;
    EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
  }
  EXPECT_EQ(count_of(t.dir.read("misc/callers.mec"), "Sample Caller"), 2);
  EXPECT_EQ(t.dir.read("misc/callers.bbs"), t.dir.read("misc/callers.mec"));
  EXPECT_FALSE(t.dir.exists("callers2.mec"));
  EXPECT_FALSE(t.dir.exists("misc/callers2.mec"));
}

// DT is the one statement a configuration may leave out.
TEST(BoardSetup, ConfigurationWithoutDtKeepsKestrinDat) {
  testing::TestRun t;
  testing::copy_fixture("board", t.dir);
  std::string config = t.dir.read("kestrin.cfg");
  config.erase(config.find("-DT...\r\n"), 8);
  t.dir.write("kestrin.cfg", config);
  for (int run = 1; run <= 2; ++run) {
    if (run == 2) testing::append_next_call(t.dir);
    EXPECT_EQ(testing::run_board(t), 0) << "run " << run;
  }
  EXPECT_EQ(testing::data_file_problem(t.dir.read("kestrin.dat")), "");
  EXPECT_FALSE(t.dir.exists(".DAT"));
  EXPECT_EQ(count_of(t.dir.read("callers.mec"), "Sample Caller"), 2) << "the day's data kept";
}

// Maximus reads the bulletin through its group: every run keeps the mode and
// the group the sysop gave it.
TEST(BoardSetup, GroupReadableBulletinStaysGroupReadable) {
  testing::TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, testing::BoardState::same_day));
  const bool root = ::geteuid() == 0;
  const gid_t group = root ? 65534 : ::getegid();
  ASSERT_EQ(::chown(t.dir.file("callers.mec").c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(::chmod(t.dir.file("callers.mec").c_str(), 0640), 0);
  EXPECT_EQ(testing::run_board(t), 0);
  struct stat st {};
  ASSERT_EQ(::stat(t.dir.file("callers.mec").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(count_of(t.dir.read("callers.mec"), "Sample Caller"), 2);
}

// Every file a run makes anew, with a link to another file planted under its
// name: the run completes and the link's target keeps its bytes. Without a
// control file the run's probe takes the stand-in name.
TEST(BoardSetup, LinksPlantedUnderTheNamesOfNewFilesLeaveTheirTargetAlone) {
  const std::vector<std::string> plantings[] = {
      {"callers2.mec", "scr.(x)", "for.(x)", "exc.(x)", "(bad()ks.(x)"},
      {"kestrin.ctl"},
  };
  for (const std::vector<std::string>& planted : plantings) {
    SCOPED_TRACE(planted.front());
    testing::TestRun t;
    ASSERT_TRUE(testing::prepare_board(t, testing::BoardState::same_day));
    t.dir.write("precious", "keep me\r\n");
    for (const std::string& name : planted) {
      ASSERT_EQ(::symlink("precious", t.dir.file(name).c_str()), 0);
    }
    EXPECT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
    EXPECT_EQ(t.dir.read("precious"), "keep me\r\n");
    for (const std::string& name : planted) {
      EXPECT_FALSE(is_link(t.dir, name)) << name;
      EXPECT_FALSE(t.dir.exists(name)) << name << " is made, used and removed by the run";
    }
    EXPECT_NE(t.dir.read("callers.mec").find("Sample Caller"), std::string::npos);
  }
}

}  // namespace
}  // namespace kestrin
