// -NEWDAY begins the day before its first call: the first run of a day
// builds the bulletin of no entry, compiled, with the day's variables, and
// the day's first call then finds things as the second run of a day does;
// on a day begun already it changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/cut_run.h"
#include "support/fault_moments.h"
#include "support/file_tree.h"
#include "support/fixtures.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::BoardState;
using testing::TestRun;

// Every file of the directory by name, with its bytes; of the data file the
// ten records, as the memory after them names the board's own paths.
std::map<std::string, std::string> bytes_of(const TestRun& t) {
  std::map<std::string, std::string> files;
  for (const auto& [name, entry] : testing::tree_of(t.dir.path())) files[name] = t.dir.read(name);
  files["kestrin.dat"] = testing::ten_records(files["kestrin.dat"]);
  return files;
}

// The fixture's footer shows the entry count as well.
void count_entries_in_footer(TestRun& t) {
  std::string screen = t.dir.read("day.scr");
  screen.replace(screen.find("[yellow]Today"), 0, "[CLN01002] callers. ");
  t.dir.write("day.scr", screen);
}

TEST(NewDay, OnADayOldBoardGivesTheBulletinOfNoEntryCompiledAndTheDayStartedAtZero) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::new_day));
  count_entries_in_footer(t);
  t.dir.write("kestrin.ctl", "9600\r\n0\r\n");
  EXPECT_EQ(testing::run_board(t, {"-NEWDAY"}), 0);
  EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
  EXPECT_EQ(t.dir.read("callers.mec"),
            testing::crlf_lines({"[cls][yellow]Callers of Mar 14 1994  on Test Board  ",
                                 "[white]#   Name         City       On      Off     Min  Down",
                                 " 0 callers. [yellow]Today    0 min,     0K down,   0 files"}));
  EXPECT_EQ(t.dir.read("callers.bbs"), t.dir.read("callers.mec")) << "compiled";
  EXPECT_EQ(testing::record_texts(t.dir.read("kestrin.dat")),
            (std::vector<std::string>{"03-14-1994", "day.scr", "1", "1", " 0", " 0", " 0", " 0",
                                      " 0", " 0"}));
  EXPECT_EQ(t.dir.read("kestrin.ctl"), "9600\r\n0\r\n") << "the control file is the call's";
  for (const char* gone : {"scr.(x)", "for.(x)", "exc.(x)", "callers2.mec"}) {
    EXPECT_FALSE(t.dir.exists(gone)) << gone;
  }
}

// The day's first call after -NEWDAY leaves every file as the first call of
// the day leaves it without: the same bulletin (entry 1, the totals of that
// call alone), the same variables, the same rotation step.
TEST(NewDay, TheDaysFirstCallThenLeavesTheFilesAsItWouldWithoutIt) {
  for (const bool two_screens : {false, true}) {
    SCOPED_TRACE(two_screens ? "two Screen files" : "one Screen file");
    // One board at a time: a TestRun is the current directory while it lasts.
    const auto first_call = [&](bool new_day_first) {
      TestRun t;
      EXPECT_TRUE(testing::prepare_board(t, BoardState::new_day));
      count_entries_in_footer(t);
      if (two_screens) {
        std::string config = t.dir.read("kestrin.cfg");
        config.replace(config.find("-FM"), 0, "-SCnight\r\n");
        t.dir.write("kestrin.cfg", config);
        std::string night = t.dir.read("day.scr");
        night.replace(night.find("Callers of"), 10, "Night owls of");
        t.dir.write("night.scr", night);
        t.dir.write("night.for", t.dir.read("day.for"));
      }
      if (new_day_first) {
        EXPECT_EQ(testing::run_board(t, {"-NEWDAY"}), 0);
      }
      EXPECT_EQ(testing::run_board(t), 0);
      EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
      return bytes_of(t);
    };
    const auto with = first_call(true);
    EXPECT_EQ(with, first_call(false));
    const std::string bulletin = with.at("callers.mec");
    EXPECT_NE(bulletin.find("\r\n1   Sample Caller"), std::string::npos) << bulletin;
    EXPECT_NE(bulletin.find(" 1 callers. [yellow]Today   14 min,   158K down,   1 files"),
              std::string::npos)
        << bulletin;
    EXPECT_EQ(bulletin.find("Night owls") != std::string::npos, two_screens) << bulletin;
  }
}

TEST(NewDay, OnADayBegunAlreadyChangesNoFileAndSaysSo) {
  for (const BoardState state : {BoardState::same_day, BoardState::fresh}) {
    TestRun t;
    ASSERT_TRUE(testing::prepare_board(t, state));
    if (state == BoardState::fresh) {
      // A board whose day -NEWDAY began already.
      ASSERT_EQ(testing::run_board(t, {"-NEWDAY"}), 0);
    }
    const auto before = testing::tree_of(t.dir.path());
    EXPECT_EQ(testing::run_board(t, {"-NEWDAY"}), 0);
    EXPECT_EQ(testing::status_line(t.console), msg::day_begun);
    EXPECT_EQ(testing::file_line(t.console), "KESTRIN.DAT");
    EXPECT_EQ(row_text(t.console, 6),
              "kestrin.dat holds the day of 03-14-1994 already; nothing was changed");
    EXPECT_EQ(testing::tree_of(t.dir.path()), before) << "a file was changed";
  }
}

// -NEWDAY lists no call: the call listed the day before stays listed, and a
// run for it after midnight adds it to the new day no more than before.
TEST(NewDay, KeepsTheSessionMemory) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  --t.now.day;
  ASSERT_EQ(testing::run_board(t), 0);
  ++t.now.day;
  EXPECT_EQ(testing::run_board(t, {"-NEWDAY"}), 0);
  const std::string empty_day = t.dir.read("callers.mec");
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  EXPECT_EQ(t.dir.read("callers.mec"), empty_day);
}

// A fresh board has no day yet: -NEWDAY begins one as a first run would.
TEST(NewDay, AFreshBoardBeginsItsFirstDay) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::fresh));
  EXPECT_EQ(testing::run_board(t, {"-NEWDAY"}), 0);
  EXPECT_EQ(testing::record_texts(t.dir.read("kestrin.dat"))[0], "03-14-1994");
  EXPECT_EQ(testing::run_board(t), 0);
  const std::string bulletin = t.dir.read("callers.mec");
  EXPECT_NE(bulletin.find("\r\n1   Sample Caller"), std::string::npos) << bulletin;
}

// A compile that -NEWDAY did not get to is made by the next -NEWDAY.
TEST(NewDay, OnADayBegunAlreadyCompilesABulletinLeftUncompiled) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::new_day));
  t.dir.write("broken.sh", "exit 3\n");
  std::string config = t.dir.read("kestrin.cfg");
  config.replace(config.find("-MCsh mecca.sh"), 14, "-MCsh broken.sh");
  t.dir.write("kestrin.cfg", config);
  EXPECT_EQ(testing::run_board(t, {"-NEWDAY"}), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::not_compiled);
  t.dir.write("kestrin.cfg", testing::fixture_file("board", "kestrin.cfg"));
  EXPECT_EQ(testing::run_board(t, {"-NEWDAY"}), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::day_begun);
  EXPECT_EQ(row_text(t.console, 6) + " " + row_text(t.console, 7) + " " + row_text(t.console, 8),
            "compiled callers.mec kestrin.dat holds the day of 03-14-1994 already; callers.mec "
            "was compiled again, as callers.bbs was missing or older");
  EXPECT_EQ(t.dir.read("callers.bbs"), t.dir.read("callers.mec"));
}

// -NEWDAY ended before any one of its file operations, by a crash or a
// power cut: the bulletin is the day before's, gone (the first run of a day
// removes it on purpose) or the new day's, the data file of one day or the
// other; -NEWDAY once more finishes the day, and the day's first call then
// lists entry 1 as without the cut.
void check_every_moment(testing::Ending ending) {
  TestRun base;
  ASSERT_TRUE(testing::prepare_board(base, BoardState::new_day));
  const std::string old_bulletin = base.dir.read("callers.mec");
  const std::string old_data = testing::ten_records(base.dir.read("kestrin.dat"));
  std::vector<testing::FileOperation> operations;
  std::map<std::string, std::string> begun, listed;
  {
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    ASSERT_EQ(testing::run_board(t, {"-NEWDAY"}, testing::record_operations(operations)), 0);
    begun = bytes_of(t);
    ASSERT_EQ(testing::run_board(t), 0);
    listed = bytes_of(t);
  }
  for (size_t k = 1; k <= operations.size(); ++k) {
    SCOPED_TRACE("before operation " + std::to_string(k) + ", " +
                 testing::describe(operations[k - 1]));
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    EXPECT_EQ(testing::run_ending_before(t, static_cast<int>(k), ending, {"-NEWDAY"}),
              testing::crashed);
    if (t.dir.exists("callers.mec")) {
      const std::string left = t.dir.read("callers.mec");
      EXPECT_TRUE(left == old_bulletin || left == begun.at("callers.mec")) << left;
    }
    const std::string data = testing::ten_records(t.dir.read("kestrin.dat"));
    EXPECT_TRUE(data == old_data || data == begun.at("kestrin.dat"));
    EXPECT_EQ(testing::run_board(t, {"-NEWDAY"}), 0);
    EXPECT_EQ(bytes_of(t), begun);
    EXPECT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(bytes_of(t), listed);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(NewDayMoments, ACrashAndAnotherNewDayLeaveTheDayBegunOnce) {
  check_every_moment(testing::Ending::crash);
}

TEST(NewDayMoments, APowerCutAndAnotherNewDayLeaveTheDayBegunOnce) {
  check_every_moment(testing::Ending::power_cut);
}

}  // namespace
}  // namespace kestrin
