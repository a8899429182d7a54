#include "core/traps.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "core/messages.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

// Runs a failing unit under the trap and returns the exit status it ended with.
int status_of_stop(testing::TestRun& t, Trap trap, int error) {
  arm(t.run, trap);
  try {
    guarded(t.run, [&] { fail(error); });
  } catch (const RunEnd& end) {
    return end.status;
  }
  ADD_FAILURE() << "the trap did not stop the run";
  return -1;
}

struct StopCase {
  Trap trap;
  const char* message;
  const char* file_line;
};

TEST(Traps, EachStopTrapShowsItsSentenceAndItsFileInCapitals) {
  const StopCase cases[] = {
      {Trap::config, msg::config_missing, "KESTRIN.CFG"},
      {Trap::data_file, msg::bad_data_file, "KESTRIN.DAT"},
      {Trap::log, msg::log_missing, "C:\\MAX\\MAX.LOG"},
      {Trap::screen, msg::screen_missing, "DAY1.SCR"},
      {Trap::last_user, msg::last_user_unreadable, "LASTUS01.BBS"},
      {Trap::output, msg::cannot_create_output, "CALLERS.MEC"},
      {Trap::screen_lines, msg::screen_lines, "DAY1.SCR"},
  };
  for (const StopCase& c : cases) {
    testing::TestRun t;
    t.run.screen_file_name = "day1.scr";
    t.run.settings.lu = "lastus01.bbs";
    t.run.output_file_name = "callers.mec";
    EXPECT_EQ(status_of_stop(t, c.trap, err::file_not_found), 1) << c.message;
    EXPECT_EQ(testing::status_line(t.console), c.message);
    EXPECT_EQ(testing::file_line(t.console), c.file_line);
    EXPECT_EQ(t.console.row, 6);
    EXPECT_EQ(t.console.column, 11);
  }
}

TEST(Traps, ArmingReplacesTheTrapAndItStaysArmedAfterGoingOn) {
  testing::TestRun t;
  arm(t.run, Trap::config);
  arm(t.run, Trap::reset_step);
  EXPECT_FALSE(guarded(t.run, [] { fail(err::file_not_found); }));
  EXPECT_FALSE(guarded(t.run, [] { fail(err::disk_full); }));
  EXPECT_TRUE(guarded(t.run, [] {}));
  EXPECT_EQ(t.run.trap, Trap::reset_step);
}

TEST(Traps, ControlFileTrapNamesTheStandInFileAndGoesOn) {
  testing::TestRun t;
  t.run.control_file_name = "c:\\max\\ctl.txt";
  arm(t.run, Trap::control_file);
  EXPECT_FALSE(guarded(t.run, [] { fail(err::file_not_found); }));
  EXPECT_EQ(t.run.control_file_name, "(bad()ks.(x)");
}

TEST(Traps, BulletinTrapsGoOnOnlyForABulletinThatIsNotThere) {
  for (Trap trap : {Trap::missing_output, Trap::old_bulletin}) {
    testing::TestRun t;
    t.run.output_file_name = "callers.mec";
    arm(t.run, trap);
    EXPECT_FALSE(guarded(t.run, [] { fail(err::file_not_found); }));
    EXPECT_EQ(status_of_stop(t, trap, err::permission_denied), 1);
    EXPECT_EQ(testing::status_line(t.console), msg::cannot_create_output);
    EXPECT_EQ(testing::file_line(t.console), "CALLERS.MEC");
  }
}

TEST(Traps, NewDayTrapWritesTheErrorNumberAtTheCursorAndGoesOn) {
  testing::TestRun t;
  locate(t.console, 5, 1);
  arm(t.run, Trap::new_day);
  EXPECT_FALSE(guarded(t.run, [] { fail(err::path_file_access_error); }));
  EXPECT_EQ(row_text(t.console, 5), " 75");
  EXPECT_EQ(t.console.row, 6);
  EXPECT_EQ(t.console.column, 1);
}

TEST(Traps, NewDayRewriteFailureShowsTheNumberAndEndsWithStatus1) {
  testing::TestRun t;
  locate(t.console, 5, 1);
  EXPECT_EQ(status_of_stop(t, Trap::new_day_rewrite, err::disk_full), 1);
  EXPECT_EQ(row_text(t.console, 5), " 61");
}

TEST(Traps, FormatTrapFallsBackOnceToTheDefaultThenStops) {
  testing::TestRun t;
  t.run.format_file_name = "day1.for";
  arm(t.run, Trap::format);
  int tries = 0;
  EXPECT_TRUE(guarded(t.run, [&] {
    if (++tries == 1) fail(err::file_not_found);
  }));
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(t.run.format_file_name, "kestrin.for");

  tries = 0;
  t.run.format_file_name = "day1.for";
  EXPECT_EQ(status_of_stop(t, Trap::format, err::input_past_end), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::bad_format_file);
  EXPECT_EQ(testing::file_line(t.console), "KESTRIN.FOR");
}

TEST(Traps, WithoutATrapTheErrorReachesTheEntry) {
  testing::TestRun t;
  try {
    guarded(t.run, [] { fail(err::input_past_end); });
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, err::input_past_end);
  }
}

TEST(Traps, StopsWhereNobodyIsListedByDesignEndWithStatus0) {
  EXPECT_EQ(exit_status_of(msg::no_session), 0);
  EXPECT_EQ(exit_status_of(msg::no_caller), 0);
  EXPECT_EQ(exit_status_of(msg::vetoed), 0);
  EXPECT_EQ(exit_status_of(msg::statement_count), 1);
  EXPECT_EQ(exit_status_of(msg::prefix_bracket), 1);
}

TEST(Traps, StopCursorPlacements) {
  const std::pair<CursorAfterStop, std::pair<int, int>> cases[] = {
      {CursorAfterStop::row6_column11, {6, 11}},
      {CursorAfterStop::row6_column1, {6, 1}},
      {CursorAfterStop::not_moved, {5, 1}},
  };
  for (const auto& [cursor, where] : cases) {
    testing::TestRun t;
    EXPECT_THROW(stop_with_message(t.run, msg::no_session, "max.log", cursor), RunEnd);
    EXPECT_EQ(t.console.row, where.first);
    EXPECT_EQ(t.console.column, where.second);
  }
}

}  // namespace
}  // namespace kestrin
