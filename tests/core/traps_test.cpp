/*
 * Checks what happens when a unit of work fails under guarded, depending on the trap armed in the
 * run's context. Some traps end the run by throwing RunEnd, after a sentence, a file name and the
 * cause are shown; others make guarded return false so that the run goes on, and the format trap
 * tries the unit a second time. An armed trap stays in the context until arm replaces it. The
 * tests read the result from the console's rows and cursor, from a pipe in place of standard error
 * and from the exit status of the outcome.
 */
#include "core/traps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/messages.h"
#include "support/run_end.h"
#include "support/state_run.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

// Runs a failing unit under the trap and returns the exit status it ended with.
int status_of_stop(testing::TestRun& t, Trap trap, int error) {
  // The unit given to guarded fails each time it is run, so a trap that tries again comes to a
  // stop as well. If the trap goes on instead, the result is -1, which matches neither exit
  // status, 0 or 1.
  arm(t.context, trap);
  try {
    guarded(t.context, t.names, [&] { fail(error); });
  } catch (const RunEnd& end) {
    return exit_status_of(end.outcome);
  }
  ADD_FAILURE() << "the trap did not stop the run";
  return -1;
}

// Like status_of_stop, but throws a complete error, so that a test can choose the text of the
// cause along with the number.
int status_of_stop_with(testing::TestRun& t, Trap trap, const RunError& error) {
  arm(t.context, trap);
  return testing::status_of(t.context, t.names,
                            [&] { guarded(t.context, t.names, [&] { throw error; }); });
}

struct StopCase {
  Trap trap;
  const char* message;
  const char* file_line;
};

TEST(Traps, EachStopTrapShowsItsSentenceAndItsFileInCapitals) {
  // The first three files come from the names TestRun starts with, the others from the names set
  // in the loop. The names are given in small letters there and expected in capitals on the panel.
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
    t.names.screen_file_name = "day1.scr";
    t.names.last_user_file_name = "lastus01.bbs";
    t.names.output_file_name = "callers.mec";
    EXPECT_EQ(status_of_stop(t, c.trap, err::file_not_found), 1) << c.message;
    EXPECT_EQ(testing::status_line(t.console), c.message);
    EXPECT_EQ(testing::file_line(t.console), c.file_line);
    EXPECT_EQ(t.console.row, 6);
    EXPECT_EQ(t.console.column, 11);
  }
}

// What a stop's report on standard error came to.
std::string read_pipe(int fd) {
  // Reads until the pipe reports its end, which comes once the writing side is closed. A test must
  // therefore close ends[1] before calling this, or the read waits forever.
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  return out;
}

TEST(Traps, AStopShowsTheCauseBelowThePanelAndOnStandardErrorAndKeepsItsCursor) {
  testing::TestRun t;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  t.console.error_fd = ends[1];
  t.names.output_file_name = "callers.mec";
  locate(t.console, 5, 1);
  // The same cause goes to two places: by itself on row 6 below the panel, and on standard error
  // behind the program's name, the sentence and the file.
  EXPECT_EQ(status_of_stop_with(t, Trap::output,
                                {75, "open callers2.mec for writing: Permission denied"}),
            1);
  ::close(ends[1]);
  EXPECT_EQ(row_text(t.console, 6), "open callers2.mec for writing: Permission denied (error 75)");
  EXPECT_EQ(read_pipe(ends[0]),
            "kestrin: Can't create output file. CALLERS.MEC: open callers2.mec for writing: "
            "Permission denied (error 75)\n");
  ::close(ends[0]);
  EXPECT_EQ(t.console.row, 6);
  EXPECT_EQ(t.console.column, 11);
}

// Output below the panel, such as the compiler's, stays: the cause follows
// it. An end that lists nobody by design is no failure for standard error.
TEST(Traps, ACauseGoesBelowWhatIsWrittenBelowThePanelAndOnlyAFailureReachesStandardError) {
  testing::TestRun t;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  t.console.error_fd = ends[1];
  locate(t.console, 6, 1);
  // The second line has no line end, so the cursor is left in the middle of row 7. The cause must
  // still begin on a row of its own, row 8.
  put_child_output(t.console, "compiling\nhalf a line");
  EXPECT_EQ(testing::status_of(t.context, t.names,
                               [&] {
                                 // The outcome nobody_listed gives status 0 and keeps standard
                                 // error empty, although the cause is still shown on the console.
                                 stop_with_message(t.context, msg::no_session, "max.log",
                                                   "max.log holds no session start",
                                                   CursorAfterStop::not_moved,
                                                   Outcome::nobody_listed);
                               }),
            0);
  ::close(ends[1]);
  EXPECT_EQ(row_text(t.console, 6), "compiling");
  EXPECT_EQ(row_text(t.console, 7), "half a line");
  EXPECT_EQ(row_text(t.console, 8), "max.log holds no session start");
  EXPECT_EQ(read_pipe(ends[0]), "");
  ::close(ends[0]);
  // The cursor ends at row 5, column 1, although the output went on to row 8.
  EXPECT_EQ(t.console.row, 5);
  EXPECT_EQ(t.console.column, 1);
}

TEST(Traps, FormatFileStopTellsTheFailureOfTheConfiguredFileAndOfTheDefault) {
  testing::TestRun t;
  t.names.format_file_name = "day1.for";
  arm(t.context, Trap::format);
  int tries = 0;
  const int status = testing::status_of(t.context, t.names, [&] {
    guarded(t.context, t.names, [&] {
      // guarded runs this unit twice, first for the configured file and then for the default, and
      // the counter gives each failure its own file name. Both causes must appear, joined by ";
      // then".
      fail(err::file_not_found, "open " + std::string(++tries == 1 ? "day1.for" : "kestrin.for") +
                                    ": No such file or directory");
    });
  });
  EXPECT_EQ(status, 1);
  // The joined text is too long for one row and is broken at a blank, which is put back here
  // between rows 6 and 7.
  EXPECT_EQ(row_text(t.console, 6) + " " + row_text(t.console, 7),
            "open day1.for: No such file or directory (error 53); then open kestrin.for: No such "
            "file or directory (error 53)");
}

TEST(Traps, ArmingReplacesTheTrapAndItStaysArmedAfterGoingOn) {
  testing::TestRun t;
  arm(t.context, Trap::config);
  arm(t.context, Trap::reset_step);
  // guarded returns false when a failure was passed over and true when the unit finished.
  // Trap::config would have ended the run at the first failure, so getting past it shows that the
  // second arm took its place.
  EXPECT_FALSE(guarded(t.context, t.names, [] { fail(err::file_not_found); }));
  EXPECT_FALSE(guarded(t.context, t.names, [] { fail(err::disk_full); }));
  EXPECT_TRUE(guarded(t.context, t.names, [] {}));
  EXPECT_EQ(t.context.trap, Trap::reset_step);
}

TEST(Traps, ControlFileTrapNamesTheStandInFileAndGoesOn) {
  testing::TestRun t;
  t.names.control_file_name = "c:\\max\\ctl.txt";
  arm(t.context, Trap::control_file);
  // Going on is not the trap's whole effect: it also replaces the control file's name, so later
  // steps work with the new name.
  EXPECT_FALSE(guarded(t.context, t.names, [] { fail(err::file_not_found); }));
  EXPECT_EQ(t.names.control_file_name, "(bad()ks.(x)");
}

TEST(Traps, BulletinTrapsGoOnOnlyForABulletinThatIsNotThere) {
  for (Trap trap : {Trap::missing_output, Trap::old_bulletin}) {
    testing::TestRun t;
    t.names.output_file_name = "callers.mec";
    arm(t.context, trap);
    // A bulletin that does not exist is an ordinary case for both traps. Any other error, here a
    // refused permission, has to stop the run under the same trap.
    EXPECT_FALSE(guarded(t.context, t.names, [] { fail(err::file_not_found); }));
    EXPECT_EQ(status_of_stop(t, trap, err::permission_denied), 1);
    EXPECT_EQ(testing::status_line(t.console), msg::cannot_create_output);
    EXPECT_EQ(testing::file_line(t.console), "CALLERS.MEC");
  }
}

// Below the panel, never over its frame: each note takes the row below the
// one before, and later output goes below them.
TEST(Traps, NewDayTrapWritesTheErrorNumberWithItsCauseBelowThePanelAndGoesOn) {
  testing::TestRun t;
  locate(t.console, 5, 1);
  arm(t.context, Trap::new_day);
  EXPECT_FALSE(
      guarded(t.context, t.names, [] { fail(err::path_file_access_error, "delete x.bbs: no"); }));
  // This failure brings no cause of its own, so the note on row 7 uses the general text for error
  // 61, "Disk full".
  EXPECT_FALSE(guarded(t.context, t.names, [] { fail(err::disk_full); }));
  EXPECT_EQ(row_text(t.console, 5), "");
  EXPECT_EQ(row_text(t.console, 6), "delete x.bbs: no (error 75)");
  EXPECT_EQ(row_text(t.console, 7), "Disk full (error 61)");
  // Each note moves the bottom of the panel down by a row: with notes on rows 6 and 7, the next
  // output belongs on row 8.
  EXPECT_EQ(t.context.panel_bottom_row, 8);
  EXPECT_EQ(t.console.row, 8);
  EXPECT_EQ(t.console.column, 1);
}

TEST(Traps, NewDayRewriteFailureShowsTheNumberWithItsCauseAndEndsWithStatus1) {
  testing::TestRun t;
  locate(t.console, 5, 1);
  // Unlike Trap::new_day, which writes its note and goes on, this trap writes the same kind of
  // note and then ends the run.
  EXPECT_EQ(status_of_stop(t, Trap::new_day_rewrite, err::disk_full), 1);
  EXPECT_EQ(row_text(t.console, 5), "");
  EXPECT_EQ(row_text(t.console, 6), "Disk full (error 61)");
}

TEST(Traps, FormatTrapFallsBackOnceToTheDefaultThenStops) {
  testing::TestRun t;
  t.names.format_file_name = "day1.for";
  arm(t.context, Trap::format);
  int tries = 0;
  // The first try fails, the trap changes the format file's name to the default and runs the unit
  // again. The second try succeeds, so guarded returns true, as if nothing had failed.
  EXPECT_TRUE(guarded(t.context, t.names, [&] {
    if (++tries == 1) fail(err::file_not_found);
  }));
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(t.names.format_file_name, "kestrin.for");

  tries = 0;
  // The name has to be set again because the fallback above overwrote it. Now both tries fail, and
  // the stop names DAY1.FOR, the configured file, not the default that failed last.
  t.names.format_file_name = "day1.for";
  EXPECT_EQ(status_of_stop(t, Trap::format, err::input_past_end), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::bad_format_file);
  EXPECT_EQ(testing::file_line(t.console), "DAY1.FOR");
}

TEST(Traps, WithoutATrapTheErrorReachesTheEntry) {
  testing::TestRun t;
  try {
    // With no trap armed, guarded lets the RunError through with its number unchanged and does not
    // turn it into a RunEnd.
    guarded(t.context, t.names, [] { fail(err::input_past_end); });
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, err::input_past_end);
  }
}

// The status follows the outcome alone, never the sentence shown: the ends
// that list nobody by design stop with an outcome of their own (the control
// file's veto, the log scan's two), every other stop fails.
TEST(Traps, StopsWhereNobodyIsListedByDesignEndWithStatus0) {
  EXPECT_EQ(exit_status_of(Outcome::completed), 0);
  EXPECT_EQ(exit_status_of(Outcome::nobody_listed), 0);
  EXPECT_EQ(exit_status_of(Outcome::failed), 1);
  testing::TestRun t;
  // The sentence is the one that came with status 0 in the test with nobody_listed. Without an
  // outcome given, the stop counts as failed and the status is 1.
  EXPECT_EQ(testing::status_of(t.context, t.names,
                               [&] {
                                 stop_with_message(t.context, msg::no_session, "max.log",
                                                   "max.log holds no session start");
                               }),
            1);
}

TEST(Traps, StopCursorPlacements) {
  const std::pair<CursorAfterStop, std::pair<int, int>> cases[] = {
      {CursorAfterStop::row6_column11, {6, 11}},
      {CursorAfterStop::row6_column1, {6, 1}},
      {CursorAfterStop::not_moved, {5, 1}},
  };
  for (const auto& [cursor, where] : cases) {
    // A new run for each case, so that the cursor set by one stop cannot pass for the result of
    // the next.
    testing::TestRun t;
    EXPECT_THROW(stop_with_message(t.context, msg::no_session, "max.log",
                                   "max.log holds no session start", cursor),
                 RunEnd);
    EXPECT_EQ(t.console.row, where.first);
    EXPECT_EQ(t.console.column, where.second);
  }
}

}  // namespace
}  // namespace kestrin
