// A call counts once and is listed once, whatever runs there are for it:
// a run for a call listed already changes no file and says so, compiling
// only a compiled bulletin that is missing or older; a run stopped before
// the listing leaves nothing of it, and its rerun lists the call; a run
// that saved the listing but ended before the bulletin took its place is
// finished by the next. Each log of a board remembers its own last call;
// -RESET forgets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/fault_moments.h"
#include "support/file_tree.h"
#include "support/fixtures.h"
#include "support/state_run.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::BoardState;
using testing::TestRun;
namespace fs = std::filesystem;

int entries_in(const std::string& bulletin) {
  return static_cast<int>(testing::entry_lines(bulletin).size());
}

std::vector<std::string> day_totals(const TestRun& t) { return testing::day_totals(t.dir); }

// The fixture's call, counted `calls` times on the test's day.
std::vector<std::string> totals_of(int calls) {
  auto total = [](int n) { return " " + std::to_string(n); };
  return {"03-14-1994", total(158 * calls), " 0", total(calls),
          " 0",         total(calls),       total(14 * calls)};
}

void set_compiler(TestRun& t, const std::string& command) {
  std::string config = t.dir.read("kestrin.cfg");
  const size_t at = config.find("-MC");
  config.replace(at, config.find("\r\n", at) - at, "-MC" + command);
  t.dir.write("kestrin.cfg", config);
}

// A compiler that notes each run in compiled.log and compiles.
void use_counting_compiler(TestRun& t) {
  t.dir.write("count.sh", "echo run >>compiled.log\ncp \"$1\" \"${1%.*}.bbs\"\n");
  set_compiler(t, "sh count.sh");
}

int compiler_runs(const TestRun& t) {
  const std::string log = t.dir.read("compiled.log");
  return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

TEST(OnceOnly, ThreeRunsForOneCallGiveOneEntryAndTheLaterTwoChangeNoFile) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::fresh));
  use_counting_compiler(t);
  ASSERT_EQ(testing::run_board(t), 0);
  for (int rerun = 2; rerun <= 3; ++rerun) {
    SCOPED_TRACE("run " + std::to_string(rerun));
    const auto before = testing::tree_of(t.dir.path());
    EXPECT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
    EXPECT_EQ(testing::file_line(t.console), "MAX.LOG");
    EXPECT_EQ(row_text(t.console, 6) + " " + row_text(t.console, 7),
              "the session at byte 195 of max.log is in callers.mec already; nothing was "
              "changed");
    EXPECT_EQ(testing::tree_of(t.dir.path()), before) << "a file was changed";
  }
  EXPECT_EQ(entries_in(t.dir.read("callers.mec")), 1);
  EXPECT_EQ(day_totals(t), totals_of(1));
  EXPECT_EQ(compiler_runs(t), 1);
}

// The list files are made before the run knows; it removes them as a
// completed run does, and leaves the control file for the next call.
TEST(OnceOnly, ARunForACallListedAlreadyLeavesTheDirectoryAsACompletedRunDoes) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::fresh));
  ASSERT_EQ(testing::run_board(t), 0);
  t.dir.write("kestrin.ctl", "9600\r\n0\r\n");
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  for (const char* gone : {"scr.(x)", "for.(x)", "exc.(x)", "callers2.mec", "kestrin.dat.new"}) {
    EXPECT_FALSE(t.dir.exists(gone)) << gone;
  }
  EXPECT_EQ(t.dir.read("kestrin.ctl"), "9600\r\n0\r\n");
}

// A sysop who mends the compiler statement after a compile that failed can
// run the program again for the same call: it compiles the bulletin then,
// and only then.
TEST(OnceOnly, TheCompilerRunsForACallListedAlreadyOnlyWhenTheCompiledBulletinIsBehind) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::fresh));
  set_compiler(t, "sh broken.sh");
  t.dir.write("broken.sh", "exit 3\n");
  EXPECT_EQ(testing::run_board(t), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::not_compiled);
  EXPECT_EQ(testing::run_board(t), 1) << "still behind, compiled again, failed again";
  EXPECT_EQ(testing::status_line(t.console), msg::not_compiled);
  use_counting_compiler(t);
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  EXPECT_EQ(row_text(t.console, 6) + " " + row_text(t.console, 7),
            "the session at byte 195 of max.log is in callers.mec already; it was compiled "
            "again, as callers.bbs was missing or older");
  EXPECT_EQ(t.dir.read("callers.bbs"), t.dir.read("callers.mec"));
  EXPECT_EQ(testing::run_board(t), 0);
  fs::remove(t.dir.file("callers.bbs"));
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(compiler_runs(t), 2) << "compiled when behind and when missing, never else";
  EXPECT_EQ(entries_in(t.dir.read("callers.mec")), 1);
  EXPECT_EQ(day_totals(t), totals_of(1));
}

// What a sysop meets setting a board up: the run stops in the Screen file,
// the sysop mends it and runs the program again for the same call.
TEST(OnceOnly, AStopInTheScreenFileAndARerunAfterItIsMendedCountTheCallOnce) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::same_day));
  const std::string screen = t.dir.read("day.scr");
  const std::string bulletin = t.dir.read("callers.mec");
  const std::string data = t.dir.read("kestrin.dat");
  std::string broken = screen;
  broken.replace(broken.find("[NME10013]"), 10, "[NME10013][-(no end");
  t.dir.write("day.scr", broken);
  EXPECT_EQ(testing::run_board(t), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::prefix_bracket);
  EXPECT_EQ(t.dir.read("callers.mec"), bulletin);
  EXPECT_EQ(t.dir.read("kestrin.dat"), data) << "nothing of the call is saved before it is listed";

  t.dir.write("day.scr", screen);
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
  EXPECT_EQ(entries_in(t.dir.read("callers.mec")), 2);
  EXPECT_EQ(day_totals(t), totals_of(2));
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  EXPECT_EQ(day_totals(t), totals_of(2));
}

// A run for a call whose session Maximus had not finished writing (a crash
// cut it short, or the sign-off came after the run): what Maximus writes
// after it is the same session's, listed already.
TEST(OnceOnly, ASessionListedBeforeMaximusWroteItsEndIsListedAlreadyOnceItHas) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::fresh));
  const std::string log = t.dir.read("max.log");
  t.dir.write("max.log", log.substr(0, log.find("\r\n", log.find("calling (U#=23)")) + 2));
  ASSERT_EQ(testing::run_board(t), 0);
  ASSERT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
  const std::string bulletin = t.dir.read("callers.mec");
  const std::string data = t.dir.read("kestrin.dat");
  t.dir.write("max.log", log);
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  EXPECT_EQ(t.dir.read("callers.mec"), bulletin);
  EXPECT_EQ(t.dir.read("kestrin.dat"), data);
  EXPECT_EQ(entries_in(bulletin), 1);
}

// A run ended after the listing was saved, before the bulletin took its
// place: callers2.mec is left beside it.
// The second rename of callers2.mec: the first is the plan's, in memory;
// the second is made once the listing is saved.
void stop_before_the_bulletin_is_replaced(TestRun& t) {
  EXPECT_EQ(testing::run_board(t, {}, testing::fail_nth_on_file(FileOp::rename, "callers2.mec",
                                                                2, err::permission_denied)),
            1);
}

// Ended after the listing was saved, before the bulletin took its place:
// the next run puts the new bulletin there first, and finds the call listed.
TEST(OnceOnly, AReplacementTheRunBeforeLeftUndoneIsFinishedBeforeAnythingElse) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::same_day));
  const std::string old_bulletin = t.dir.read("callers.mec");
  stop_before_the_bulletin_is_replaced(t);
  ASSERT_TRUE(t.dir.exists("callers2.mec"));
  const std::string fresh = t.dir.read("callers2.mec");
  EXPECT_EQ(t.dir.read("callers.mec"), old_bulletin);
  EXPECT_EQ(day_totals(t), totals_of(2)) << "the listing is saved";

  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(row_text(t.console, 6).rfind(
                "the run before ended before it had made all its changes:", 0),
            0u)
      << row_text(t.console, 6);
  EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  EXPECT_EQ(t.dir.read("callers.mec"), fresh);
  EXPECT_EQ(t.dir.read("callers.bbs"), fresh) << "and compiled, being newer";
  EXPECT_FALSE(t.dir.exists("callers2.mec"));
  EXPECT_EQ(entries_in(fresh), 2);
  EXPECT_EQ(day_totals(t), totals_of(2));
}

// A callers2.mec that is not the one the listing noted is never put in the
// bulletin's place.
TEST(OnceOnly, ACallers2ThatIsNotTheOneNotedIsLeftAlone) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::same_day));
  const std::string old_bulletin = t.dir.read("callers.mec");
  stop_before_the_bulletin_is_replaced(t);
  t.dir.write("callers2.mec", t.dir.read("callers2.mec") + "[red]added\r\n");
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  EXPECT_EQ(t.dir.read("callers.mec"), old_bulletin);
}

// Nodes with logs of their own share one data file: each log's last call
// is remembered beside the others'.
TEST(OnceOnly, EachLogOfABoardRemembersItsOwnLastCall) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::fresh));
  std::string node2 = t.dir.read("kestrin.cfg");
  node2.replace(node2.find("-LGmax.log"), 10, "-LGmax2.log");
  t.dir.write("node2.cfg", node2);
  t.dir.write("max2.log", t.dir.read("max.log"));
  ASSERT_EQ(testing::run_board(t), 0);
  ASSERT_EQ(testing::run_board(t, {"node2.cfg"}), 0);
  EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed)
      << "the same lines in another log are another call";
  for (const std::vector<std::string>& node : {std::vector<std::string>{},
                                               std::vector<std::string>{"node2.cfg"}}) {
    EXPECT_EQ(testing::run_board(t, node), 0);
    EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  }
  EXPECT_EQ(entries_in(t.dir.read("callers.mec")), 2);
  EXPECT_EQ(day_totals(t), totals_of(2));
}

// A session that lists nobody is remembered as examined: the downloads an
// excluded alias's session counted are not counted again by a rerun.
TEST(OnceOnly, ARerunForASessionThatListedNobodyCountsNothingAgain) {
  const struct {
    const char* what;
    testing::LoggedCall call;
    const char* record;  // the last user record's caller
  } cases[] = {
      {"the sysop, whom EX excludes", {.caller = "Sysop", .start = "19:00", .bytes = 40960},
       "Sysop"},
      {"a caller whose alias EX excludes",
       {.caller = "Sample Caller", .start = "19:00", .bytes = 40960, .alias = "Sysop"},
       "Sample Caller"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun t;
    ASSERT_TRUE(testing::prepare_board(t, BoardState::fresh));
    ASSERT_EQ(testing::run_board(t), 0);
    testing::log_call(t.dir, c.call);
    t.dir.write("lastus01.bbs", testing::maximus_user_record(c.record, "Springfield"));
    EXPECT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(testing::status_line(t.console), msg::no_caller);
    const std::vector<std::string> totals = day_totals(t);
    const std::string data = t.dir.read("kestrin.dat");
    const std::string bulletin = t.dir.read("callers.mec");
    for (int rerun = 1; rerun <= 2; ++rerun) {
      EXPECT_EQ(testing::run_board(t), 0);
      EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
      EXPECT_NE(testing::below_panel(t.console).find("was examined already, and lists nobody"),
                std::string::npos)
          << testing::below_panel(t.console);
    }
    EXPECT_EQ(day_totals(t), totals);
    EXPECT_TRUE(t.dir.read("kestrin.dat") == data) << "the data file was changed";
    EXPECT_TRUE(t.dir.read("callers.mec") == bulletin) << "the bulletin was changed";
    EXPECT_EQ(entries_in(bulletin), 1);
  }
}

TEST(OnceOnly, ResetForgetsTheCallsListed) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::fresh));
  ASSERT_EQ(testing::run_board(t), 0);
  ASSERT_EQ(testing::run_board(t, {"-RESET"}), 0);
  // No session is remembered; the reset's own changes are noted.
  const std::string header = testing::record_texts(t.dir.read("kestrin.dat"), 11)[10];
  EXPECT_EQ(header.rfind("KESTRIN-LISTED 1 ", 0), 0u) << header;
  EXPECT_EQ(header.substr(header.size() - 2), " 0") << header;
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
  EXPECT_EQ(entries_in(t.dir.read("callers.mec")), 1);
  EXPECT_EQ(day_totals(t), totals_of(1));
}

}  // namespace
}  // namespace kestrin
