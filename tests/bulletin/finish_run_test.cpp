#include "bulletin/finish_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bulletin/bulletin_rebuild.h"
#include "bulletin/elapsed_time.h"
#include "common/error.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "core/traps.h"
#include "support/run_end.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

std::string base_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// A run whose new bulletin is written: the old bulletin, "callers2.mec",
// the list files and a control file in the current directory, and the trap
// of the last template line armed.
class FinishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrin::Run& run = t.run;
    run.context.output_file_name = "bull.mec";
    run.context.screen_file_name = "day.scr";
    run.context.control_file_name = "ctl.txt";
    run.settings.mc = "true";
    run.start_time = 65550;  // 18:12:30
    t.now = {1994, 3, 14, 18, 12, 32, 53};
    t.dir.write("bull.mec", "old\r\n");
    t.dir.write(new_bulletin_file, "new\r\n");
    for (const char* list : {screen_list_file, format_list_file, exclusion_list_file}) {
      t.dir.write(list, "");
    }
    t.dir.write("ctl.txt", "2400\r\n");
    arm(run.context, Trap::screen_lines);
  }

  // A command interpreter that records what it was given and what the
  // bulletin held when it ran, and prints two lines.
  void use_recording_interpreter() {
    t.dir.write("fakecom",
                "#!/bin/sh\n"
                "printf '[%s]' \"$@\" > given.txt\n"
                "cat bull.mec > seen.mec\n"
                "printf 'MECCA stand-in\\nwrote it\\n'\n");
    std::filesystem::permissions(t.dir.file("fakecom"), std::filesystem::perms::owner_all);
    t.context.comspec = t.dir.file("fakecom");
  }

  int finish() {
    return testing::end_status_of(t.context,
                                  [&] { finish_run(t.context, t.run.settings, t.run.start_time); });
  }

  testing::TestRun t;
};

TEST_F(FinishTest, ReplacesTheBulletinAndRunsTheCompilerOnIt) {
  use_recording_interpreter();
  t.run.settings.mc = " mecca";  // stored with a leading blank: handed on unchanged
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(t.dir.read("given.txt"), "[/C][ mecca bull.mec]");
  EXPECT_EQ(t.dir.read("seen.mec"), "new\r\n");
  EXPECT_EQ(t.dir.read("bull.mec"), "new\r\n");
  for (const char* gone :
       {new_bulletin_file, screen_list_file, format_list_file, exclusion_list_file, "ctl.txt"}) {
    EXPECT_FALSE(t.dir.exists(gone)) << gone;
  }
  EXPECT_EQ(row_text(t.console, 6), "MECCA stand-in");
  EXPECT_EQ(row_text(t.console, 7), "wrote it");
  EXPECT_EQ(testing::status_line(t.console), "Job completed in 2.53 seconds.");
  EXPECT_EQ(testing::file_line(t.console), "BULL.MEC");
  EXPECT_EQ(t.console.row, 8);  // where the compiler's output ended
  EXPECT_EQ(t.console.column, 1);
}

TEST_F(FinishTest, DeletesTheListFilesAndTheControlFileInOrderAndReplacesInOneStep) {
  std::vector<std::string> steps;
  t.files.fault = [&](FileOp op, const std::string& path) {
    if (op == FileOp::remove) steps.push_back("delete " + base_name(path));
    if (op == FileOp::rename) steps.push_back("rename " + base_name(path));
    return 0;
  };
  EXPECT_EQ(finish(), 0);
  ASSERT_GE(steps.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 4),
            (std::vector<std::string>{"delete for.(x)", "delete scr.(x)", "delete exc.(x)",
                                      "delete ctl.txt"}));
  for (const std::string& step : steps) EXPECT_NE(step, "delete bull.mec");
  EXPECT_EQ(t.dir.read("bull.mec"), "new\r\n");
}

TEST_F(FinishTest, UsesUpAControlFileThatCouldNotBeRead) {
  t.context.control_file_name = "(bad()ks.(x)";
  EXPECT_EQ(finish(), 0);
  EXPECT_FALSE(t.dir.exists("(bad()ks.(x)"));
  EXPECT_TRUE(t.dir.exists("ctl.txt"));  // not the configured one
}

TEST_F(FinishTest, LeavesTheCursorBelowThePanelWhenTheCompilerIsSilent) {
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(t.console.row, 6);
  EXPECT_EQ(t.console.column, 1);
  EXPECT_FALSE(t.console.cursor_visible);
  const Cell& cell = t.console.cells[5][0];
  EXPECT_EQ(cell.ch, ' ');
  EXPECT_EQ(cell.fg, 0);
  EXPECT_EQ(cell.bg, 0);
}

TEST_F(FinishTest, AFailingRenameKeepsTheOldBulletin) {
  t.files.fault = [](FileOp op, const std::string&) {
    return op == FileOp::rename ? err::permission_denied : 0;
  };
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::screen_lines);
  EXPECT_EQ(testing::file_line(t.console), "DAY.SCR");
  EXPECT_EQ(t.dir.read("bull.mec"), "old\r\n");
  EXPECT_EQ(t.dir.read(new_bulletin_file), "new\r\n");
}

TEST_F(FinishTest, AMissingListFileStopsWithTheOldBulletinInPlace) {
  std::filesystem::remove(t.dir.file(exclusion_list_file));
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::screen_lines);
  EXPECT_EQ(t.dir.read("bull.mec"), "old\r\n");
  EXPECT_EQ(t.dir.read(new_bulletin_file), "new\r\n");
}

// A Screen file whose counts are all below 1 expands no template line, so
// the rebuild ends under the first-entry way's output trap or the old
// bulletin's trap; under the latter a missing file went on and ran the
// finish again.
TEST_F(FinishTest, ArmsTheScreenLinesTrapWhateverTheRebuildLeftArmed) {
  for (Trap left : {Trap::output, Trap::old_bulletin}) {
    SetUp();
    std::filesystem::remove(t.dir.file(exclusion_list_file));
    arm(t.context, left);
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(testing::status_line(t.console), msg::screen_lines);
    EXPECT_EQ(t.dir.read("bull.mec"), "old\r\n");
  }
}

TEST_F(FinishTest, ReportsTheElapsedTimeCutToHundredths) {
  const struct {
    double start;
    ClockReading now;
    const char* report;
  } cases[] = {
      {65550, {1994, 3, 14, 18, 12, 32, 53}, "Job completed in 2.53 seconds."},
      {65552, {1994, 3, 14, 18, 12, 32, 7}, "Job completed in .07 seconds."},
      {65549, {1994, 3, 14, 18, 12, 32, 0}, "Job completed in 3 seconds."},
      {65552, {1994, 3, 14, 18, 12, 32, 0}, "Job completed in 0 seconds."},
      {86399.5, {1994, 3, 15, 0, 0, 1, 25}, "Job completed in 1.75 seconds."},  // past midnight
  };
  for (const auto& c : cases) {
    SetUp();
    t.run.start_time = c.start;
    t.now = c.now;
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(testing::status_line(t.console), c.report);
  }
}

TEST(ElapsedTime, CutsToHundredthsAndCountsInTheDayPastMidnight) {
  EXPECT_EQ(elapsed_hundredths(0.461, 3.0), 253);  // 2.539 is cut, not rounded
  EXPECT_EQ(elapsed_hundredths(10, 10), 0);
  EXPECT_EQ(elapsed_hundredths(86399.5, 1.25), 175);
}

TEST(ElapsedTime, ShowsSecondsAndHundredthsAsANumberText) {
  const struct {
    long hundredths;
    const char* text;
  } cases[] = {
      {0, " 0"},     {7, " .07"}, {10, " .1"},        {253, " 2.53"},
      {250, " 2.5"}, {300, " 3"}, {12345, " 123.45"}, {8640000, " 86400"},
  };
  for (const auto& c : cases) EXPECT_EQ(hundredths_text(c.hundredths), c.text) << c.hundredths;
}

}  // namespace
}  // namespace kestrin
