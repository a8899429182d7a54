#include "core/bulletin_day.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/messages.h"
#include "support/state_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::record_file_bytes;

const char* const today = "03-14-1994";  // TestRun's pinned day
const char* const yesterday = "03-13-1994";

// The one total text fills records 5 to 10, so a test can tell from a single value whether the
// totals were kept, zeroed or blanked.
std::vector<std::string> records(const char* date, const char* screen, const char* screen_index,
                                 const char* format_index, const char* total) {
  return {date, screen, screen_index, format_index, total, total, total, total, total, total};
}

// Seed the files and set any fault before the run starts. A test that never calls store begins
// without a data file, which is the case of the first run ever.
struct DayRun {
  explicit DayRun(const testing::Installation& setup = {}) { testing::install(t.dir, setup); }

  // Keeps the exact bytes, because a rewrite is laid over the old contents and the expected result
  // is built from both.
  void store(const std::vector<std::string>& texts) {
    data_before = record_file_bytes(texts);
    t.dir.write("state.DAT", data_before);
  }

  std::string data() const { return t.dir.read("state.DAT"); }

  // Fails the operation on files whose name ends in `name` while the run is
  // at `step`.
  void fail_at(int step, FileOp op, const std::string& name, int error, bool once = false) {
    // The lambda is mutable so that its own `failed` flag lasts from call to call, which is what
    // makes `once` work. It also holds `this`, so the DayRun must stay where it is while the fault
    // is set.
    t.files.fault = [this, step, op, name, error, once, failed = false](
                        FileOp o, const std::string& path) mutable {
      // Returning 0 lets the operation go ahead. The step is read at each call, not when the fault
      // is set, and the suffix match keeps "state.DAT" apart from "state.DAT.new".
      if (t.run.step != step || o != op || !path.ends_with(name) || (once && failed)) return 0;
      failed = true;
      return error;
    };
  }

  testing::TestRun t;
  std::string data_before;
};

// With one file in each list, a new day's step from 1 goes past the end and wraps to 1 again. That
// is how a new day can come up with the same Screen file as the day before.
testing::Installation single_files() {
  testing::Installation setup;
  setup.screens = {"day1"};
  setup.formats = {"fmt1"};
  return setup;
}

TEST(BulletinDay, FirstRunEverStartsAnEmptyBulletin) {
  DayRun d;
  EXPECT_EQ(testing::run_to_date_text(d.t.run), -1);
  // Number texts carry a leading blank where a sign would stand, hence " 1" and " 0".
  EXPECT_EQ(d.data(), record_file_bytes(records(today, "day1.scr", " 1", " 1", " 0")));
  ASSERT_TRUE(d.t.dir.exists("bulletin.mec"));
  EXPECT_EQ(d.t.dir.read("bulletin.mec"), "");
  // Here the run takes on today's date itself, whereas a new day with an unchanged Screen file
  // leaves the old date in memory.
  EXPECT_EQ(d.t.run.variables.last_run_date, today);
  EXPECT_EQ(d.t.run.call.date, "fmt1 month 3 03/14/1994");
}

// Date, Screen file and bulletin all match the stored state, so nothing may be reset. Changing any
// one of the three leads to the other cases below.
TEST(BulletinDay, SecondRunOnTheSameDayKeepsBulletinAndTotals) {
  DayRun d;
  d.store(records(today, "day1.scr", " 1", " 1", " 12"));
  d.t.dir.write("bulletin.mec", "entry\r\n");
  d.t.dir.write("bulletin.bbs", "compiled");
  EXPECT_EQ(testing::run_to_date_text(d.t.run), -1);
  EXPECT_EQ(d.data(), d.data_before);
  EXPECT_EQ(d.t.dir.read("bulletin.mec"), "entry\r\n");
  EXPECT_EQ(d.t.dir.read("bulletin.bbs"), "compiled");
  EXPECT_EQ(d.t.run.variables.totals.kilobytes_downloaded, 12.0f);
  EXPECT_EQ(d.t.run.variables.totals.minutes, 12.0f);
}

TEST(BulletinDay, ScreenFilesAndFormatFilesRotateOncePerDayWithARun) {
  struct Day {
    int year, month, day;
    const char* screen;
    const char* date_text;
  };
  // Three Screen files and two Format files, over the turn of the year and
  // a day without a run (3 January).
  const Day days[] = {
      {1994, 12, 29, "day1.scr", "fmt1 month 12 12/29/1994"},
      {1994, 12, 30, "day2.scr", "fmt2 month 12 12/30/1994"},
      {1994, 12, 31, "day3.scr", "fmt1 month 12 12/31/1994"},
      {1995, 1, 1, "day1.scr", "fmt2 month 1 01/01/1995"},
      {1995, 1, 2, "day2.scr", "fmt1 month 1 01/02/1995"},
      {1995, 1, 4, "day3.scr", "fmt2 month 1 01/04/1995"},
  };
  DayRun d;
  for (const Day& day : days) {
    SCOPED_TRACE(day.date_text);
    d.t.now.year = day.year;
    d.t.now.month = day.month;
    d.t.now.day = day.day;
    d.t.dir.write("bulletin.mec", "yesterday's entry\r\n");
    auto run = testing::next_run(d.t);
    EXPECT_EQ(testing::run_to_date_text(*run), -1);
    EXPECT_EQ(run->names.screen_file_name, day.screen);
    EXPECT_EQ(run->call.date, day.date_text);
    EXPECT_EQ(d.t.dir.read("bulletin.mec"), "") << "every new day starts an empty bulletin";
    EXPECT_EQ(testing::record_texts(d.data(), 2)[1], day.screen);
  }
}

TEST(BulletinDay, NewDayWithTheSameScreenFileEmptiesTheBulletin) {
  DayRun d(single_files());
  d.store(records(yesterday, "day1.scr", " 1", " 1", " 7"));
  d.t.dir.write("bulletin.mec", "entry\r\n");
  d.t.dir.write("bulletin.bbs", "compiled");
  EXPECT_EQ(testing::run_to_date_text(d.t.run), -1);
  EXPECT_FALSE(d.t.dir.exists("bulletin.mec"));
  // The compiled bulletin stays until the run's compile replaces it: callers
  // never find none.
  EXPECT_EQ(d.t.dir.read("bulletin.bbs"), "compiled");
  // Today's date and empty totals reach the file; the run keeps the old
  // date, by which the log scan knows the first run of the day.
  EXPECT_EQ(d.data(), record_file_bytes(records(today, "day1.scr", "1", "1", ""), d.data_before));
  EXPECT_EQ(d.t.run.variables.last_run_date, yesterday);
  EXPECT_EQ(d.t.run.variables.totals.kilobytes_downloaded, 0.0f);
  EXPECT_EQ(d.t.run.variables.totals.minutes, 0.0f);
}

TEST(BulletinDay, ChangedScreenFileOrMissingBulletinStartsTheDayAfresh) {
  const std::pair<const char*, bool> cases[] = {
      {"old.scr", true},    // the Screen file changed: the bulletin is deleted
      {"day1.scr", false},  // the bulletin is missing
  };
  // Both cases carry today's date, so the reset comes from the Screen file name or the absent
  // bulletin and not from the calendar.
  for (const auto& [last_screen, bulletin_there] : cases) {
    SCOPED_TRACE(last_screen);
    DayRun d;
    d.store(records(today, last_screen, " 1", " 1", " 12"));
    if (bulletin_there) d.t.dir.write("bulletin.mec", "entry\r\n");
    d.t.dir.write("bulletin.bbs", "compiled");
    EXPECT_EQ(testing::run_to_date_text(d.t.run), -1);
    ASSERT_TRUE(d.t.dir.exists("bulletin.mec"));
    EXPECT_EQ(d.t.dir.read("bulletin.mec"), "");
    // The compiled file survives here, unlike on a new day with the same Screen file, where it is
    // deleted along with the bulletin.
    EXPECT_EQ(d.t.dir.read("bulletin.bbs"), "compiled");
    // The records are laid over the old bytes: " 12" has length 3, " 0" has length 2, and the old
    // "2" stays behind it in the slot. Comparing with freshly built records alone would fail on
    // that byte.
    EXPECT_EQ(d.data(),
              record_file_bytes(records(today, "day1.scr", " 1", " 1", " 0"), d.data_before));
    EXPECT_EQ(d.t.run.variables.totals.kilobytes_downloaded, 0.0f);
  }
}

TEST(BulletinDay, BulletinThatCannotBeCreatedStops) {
  const std::pair<const char*, int> cases[] = {{"old.scr", 11}, {"day1.scr", 13}};
  for (const auto& [last_screen, stopping_step] : cases) {
    SCOPED_TRACE(last_screen);
    testing::Installation setup;
    setup.ou = "nodir\\bulletin";
    DayRun d(setup);
    d.store(records(today, last_screen, " 1", " 1", " 12"));
    // The directory is there when the configuration is read, and gone when
    // the bulletin is made.
    std::filesystem::create_directory(d.t.dir.file("nodir"));
    d.fail_at(stopping_step, FileOp::open, "nodir/bulletin.mec", err::path_not_found);
    EXPECT_EQ(testing::run_to_date_text(d.t.run), 1);
    EXPECT_EQ(d.t.run.step, stopping_step);
    EXPECT_EQ(testing::status_line(d.t.console), msg::cannot_create_output);
    EXPECT_EQ(testing::file_line(d.t.console), "NODIR\\BULLETIN.MEC");
    EXPECT_EQ(d.data(), d.data_before);
  }
}

TEST(BulletinDay, MissingScreenFileStops) {
  DayRun d;
  // DayRun's constructor has already installed the file, so it has to be removed afterwards.
  std::filesystem::remove(d.t.dir.file("day1.scr"));
  EXPECT_EQ(testing::run_to_date_text(d.t.run), 1);
  EXPECT_EQ(testing::status_line(d.t.console), msg::screen_missing);
  EXPECT_EQ(testing::file_line(d.t.console), "DAY1.SCR");
  EXPECT_EQ(d.t.console.row, 6);
  EXPECT_EQ(d.t.console.column, 11);
}

// The data file is read once, when the run loads it: a later opening that
// fails (the file renamed away for a moment) cannot start the day afresh
// over a bulletin that holds the day.
TEST(BulletinDay, TheDayIsTheOneTheDataFileGaveWhenItWasLoaded) {
  DayRun d;
  d.store(records(today, "day1.scr", " 1", " 1", " 12"));
  d.t.dir.write("bulletin.mec", "entry\r\n");
  d.fail_at(14, FileOp::open, "state.DAT", err::file_not_found);
  EXPECT_EQ(testing::run_to_date_text(d.t.run), -1);
  EXPECT_EQ(d.t.dir.read("bulletin.mec"), "entry\r\n");
  EXPECT_EQ(d.data(), d.data_before);
  EXPECT_EQ(d.t.run.variables.totals.minutes, 12.0f);
}

// A new day is all or nothing: a bulletin that cannot be removed stops the
// run, and nothing of the new day is made.
TEST(BulletinDay, FailureWhileDroppingTheBulletinStopsTheRun) {
  DayRun d(single_files());
  d.store(records(yesterday, "day1.scr", " 1", " 1", " 7"));
  d.t.dir.write("bulletin.mec", "entry\r\n");
  d.t.dir.write("bulletin.bbs", "compiled");
  d.fail_at(14, FileOp::remove, "bulletin.mec", err::path_file_access_error);
  EXPECT_EQ(testing::run_to_date_text(d.t.run), 1);
  EXPECT_EQ(testing::status_line(d.t.console), msg::cannot_create_output);
  EXPECT_EQ(d.t.dir.read("bulletin.mec"), "entry\r\n");
  EXPECT_EQ(d.t.dir.read("bulletin.bbs"), "compiled");
  EXPECT_EQ(d.data(), d.data_before);
}

TEST(BulletinDay, FailingNewDayRewriteShowsItsNumberWithItsCauseAndEndsTheRun) {
  DayRun d(single_files());
  d.store(records(yesterday, "day1.scr", " 1", " 1", " 7"));
  d.t.dir.write("bulletin.mec", "entry\r\n");
  // The rewrite goes to state.DAT.new first, so a full disk hits that file while state.DAT keeps
  // its old bytes. The half-made file must not be left behind.
  d.fail_at(14, FileOp::write, "state.DAT.new", err::disk_full);
  EXPECT_EQ(testing::run_to_date_text(d.t.run), 1);
  EXPECT_EQ(row_text(d.t.console, 5), "");
  EXPECT_EQ(row_text(d.t.console, 6), "write state.DAT.new: Disk full (error 61)");
  EXPECT_FALSE(d.t.dir.exists("state.DAT.new"));
  EXPECT_EQ(d.data(), d.data_before);
  EXPECT_EQ(d.t.run.call.date, "") << "the run ended before the date text";
}

}  // namespace
}  // namespace kestrin
