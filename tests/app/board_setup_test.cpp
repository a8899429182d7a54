// Whole runs on the test installation as a sysop sets a board up on Linux:
// links left in the place of the files a run makes anew.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

bool is_link(const testing::ScratchDir& dir, const std::string& name) {
  struct stat st {};
  return ::lstat(dir.file(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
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
