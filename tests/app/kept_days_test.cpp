// KD: the first run of a day keeps the day before's bulletin and compiled
// bulletin as OU + "1", moves the older ones on up to OU + n and drops the
// oldest; each move a rename, finished by the next run when a crash or a
// power cut ends one in the middle.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/cut_run.h"
#include "support/fault_moments.h"
#include "support/fixtures.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::Ending;
using testing::TestRun;

void set_keep_days(const TestRun& t, const std::string& value) {
  t.dir.write("kestrin.cfg", t.dir.read("kestrin.cfg") + "-KD" + value + "\r\n");
}

std::optional<std::string> file_in(const TestRun& t, const std::string& name) {
  if (!t.dir.exists(name)) return std::nullopt;
  return t.dir.read(name);
}

std::string kept(int day, const char* extension) {
  return "callers" + (day == 0 ? std::string() : std::to_string(day)) + "." + extension;
}

// The bulletins as a run leaves them: the day's and the kept ones, .mec
// and .bbs, for days 0 to 4.
std::map<std::string, std::optional<std::string>> bulletins_in(const TestRun& t) {
  std::map<std::string, std::optional<std::string>> files;
  for (int day = 0; day <= 4; ++day) {
    for (const char* extension : {"mec", "bbs"}) {
      files[kept(day, extension)] = file_in(t, kept(day, extension));
    }
  }
  return files;
}

// The bulletins of each day of a test, as the day ended.
struct DaysEnded {
  std::vector<std::string> mec, bbs;

  // The bulletins of the days before `day` (from 0) kept under their names
  // with KD3: OU + "1" the day before's, up to OU + "3".
  void expect_kept(const TestRun& t, int day) const {
    for (int back = 1; back <= 4; ++back) {
      const bool kept_then = back <= 3 && day - back >= 0;
      EXPECT_EQ(file_in(t, kept(back, "mec")),
                kept_then ? std::optional(mec[day - back]) : std::nullopt)
          << back << " days back";
      EXPECT_EQ(file_in(t, kept(back, "bbs")),
                kept_then ? std::optional(bbs[day - back]) : std::nullopt)
          << back << " days back";
    }
    EXPECT_FALSE(t.dir.exists("callers0.mec")) << "the new bulletin took its place";
  }

  // The day's last call listed by a run that completes, and the day kept.
  void end_day(TestRun& t, int day) {
    ASSERT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
    mec.push_back(t.dir.read("callers.mec"));
    bbs.push_back(t.dir.read("callers.bbs"));
    expect_kept(t, day);
  }
};

// The fixture's board with KD3 over days 10, 11 ... of March, `day` run for
// each (from 0), which ends the day; what it gives for the bulletins of the
// days as they ended.
DaysEnded over_days(int count, const std::function<void(TestRun&, DaysEnded&, int)>& day) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  set_keep_days(t, "3");
  DaysEnded days;
  for (int n = 0; n < count && !::testing::Test::HasFatalFailure(); ++n) {
    SCOPED_TRACE("day " + std::to_string(n + 1));
    t.now.day = 10 + n;
    day(t, days, n);
  }
  return days;
}

// Each day one call, and on some days -NEWDAY before it: the kept bulletins
// are the last ones of the days before, whoever began the day.
TEST(KeptDays, ThreeKeptOverFiveDaysAreThePreviousDaysBulletinsUnderTheirNames) {
  const DaysEnded days = over_days(5, [](TestRun& t, DaysEnded& days, int day) {
    if (day > 0) testing::append_next_call(t.dir);
    if (day == 2 || day == 4) {
      ASSERT_EQ(testing::run_board(t, {"-NEWDAY"}), 0);
    }
    days.end_day(t, day);
  });
  ASSERT_EQ(days.mec.size(), 5u);
  EXPECT_NE(days.mec[3], days.mec[4]) << "each day's bulletin is its own";
}

// The sysop's own logon begins day 3: EX excludes it, and the run lists
// nobody, but the day is begun all the same, its bulletin of no entry
// compiled; the day's first call then keeps nothing more.
TEST(KeptDays, AFirstRunOfADayThatListsNobodyKeepsTheDaysBeforeOnce) {
  over_days(5, [](TestRun& t, DaysEnded& days, int day) {
    if (day == 2) {
      testing::log_call(t.dir, {.caller = "Sysop", .start = "07:30"}, "Here");
      ASSERT_EQ(testing::run_board(t), 0);
      EXPECT_EQ(testing::status_line(t.console), msg::no_caller);
      days.expect_kept(t, day);
      EXPECT_EQ(testing::record_texts(t.dir.read("kestrin.dat"))[0], "03-12-1994");
      EXPECT_TRUE(testing::entry_lines(t.dir.read("callers.mec")).empty());
      EXPECT_EQ(file_in(t, "callers.bbs"), file_in(t, "callers.mec")) << "compiled";
      t.dir.write("lastus01.bbs", testing::fixture_file("board", "lastus01.bbs"));
    }
    if (day > 0) testing::append_next_call(t.dir);
    days.end_day(t, day);
  });
}

// The first run of day 3 stops (the log is away): it changes nothing, and
// the run after it is the day's first, which keeps the days before once.
TEST(KeptDays, ADayWhoseFirstRunStoppedKeepsTheDaysBeforeOnce) {
  over_days(4, [](TestRun& t, DaysEnded& days, int day) {
    if (day > 0) testing::append_next_call(t.dir);
    if (day == 2) {
      const auto before = bulletins_in(t);
      const std::string data = t.dir.read("kestrin.dat");
      std::filesystem::rename(t.dir.file("max.log"), t.dir.file("max.away"));
      EXPECT_EQ(testing::run_board(t), 1);
      EXPECT_EQ(testing::status_line(t.console), msg::log_missing);
      EXPECT_TRUE(bulletins_in(t) == before) << "a bulletin was changed";
      EXPECT_TRUE(t.dir.read("kestrin.dat") == data) << "the data file was changed";
      std::filesystem::rename(t.dir.file("max.away"), t.dir.file("max.log"));
      ASSERT_EQ(testing::run_board(t), 0) << "the day's first call";
      testing::append_next_call(t.dir);
    }
    days.end_day(t, day);
  });
}

// A board with KD3 and a call on each of `days` days from the 10th, the
// clock on the next day, a call of that day coming in.
void prepare_kept_board(TestRun& t, int days = 4) {
  testing::copy_fixture("board", t.dir);
  set_keep_days(t, "3");
  for (int day = 0; day < days; ++day) {
    t.now.day = 10 + day;
    if (day > 0) testing::append_next_call(t.dir);
    ASSERT_EQ(testing::run_board(t), 0);
  }
  t.now.day = 10 + days;
  testing::append_next_call(t.dir);
}

// -NEWDAY on the first run of day 3, with each of its file operations
// refused in turn: a run that stops before it saves the day leaves every
// bulletin of OU's names as it was and no file of its own behind; whatever
// it did, -NEWDAY once more then leaves what an unrefused one leaves.
TEST(KeptDays, ANewDayThatStopsLeavesTheBulletinsOfTheDaysBeforeAsTheyWere) {
  TestRun base;
  ASSERT_NO_FATAL_FAILURE(prepare_kept_board(base, 2));
  const auto before = bulletins_in(base);
  const std::string data = base.dir.read("kestrin.dat");
  std::vector<testing::FileOperation> operations;
  std::map<std::string, std::optional<std::string>> after;
  {
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    t.now = base.now;
    ASSERT_EQ(testing::run_board(t, {"-NEWDAY"}, testing::record_operations(operations)), 0);
    after = bulletins_in(t);
  }
  ASSERT_EQ(after.at("callers1.mec"), before.at("callers.mec"));
  for (size_t k = 1; k <= operations.size(); ++k) {
    SCOPED_TRACE("operation " + std::to_string(k) + " refused, " +
                 testing::describe(operations[k - 1]));
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    t.now = base.now;
    const int status =
        testing::run_board(t, {"-NEWDAY"}, testing::fail_operation(static_cast<int>(k), EIO));
    if (status != 0 && t.dir.read("kestrin.dat") == data) {
      EXPECT_TRUE(bulletins_in(t) == before) << "a bulletin was changed";
      for (const auto& entry : std::filesystem::directory_iterator(t.dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name != "callers0.mec" && entry.path().extension() != ".new") << name;
      }
    }
    EXPECT_EQ(testing::run_board(t, {"-NEWDAY"}), 0);
    EXPECT_TRUE(bulletins_in(t) == after) << "the day is not begun as it would be";
    if (::testing::Test::HasFailure()) return;
  }
}

// A second call of the day keeps nothing more.
TEST(KeptDays, OnlyTheFirstRunOfADayKeeps) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  set_keep_days(t, "2");
  --t.now.day;
  ASSERT_EQ(testing::run_board(t), 0);
  const std::string yesterday = t.dir.read("callers.mec");
  ++t.now.day;
  for (int call = 0; call < 2; ++call) {
    testing::append_next_call(t.dir);
    ASSERT_EQ(testing::run_board(t), 0);
  }
  EXPECT_EQ(t.dir.read("callers1.mec"), yesterday);
  EXPECT_FALSE(t.dir.exists("callers2.mec"));
}

// A day whose bulletin is gone keeps none: the older ones move on all the
// same, so that OU + "2" is still the bulletin of two days before.
TEST(KeptDays, ADayWithoutABulletinMovesTheKeptOnesOn) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  set_keep_days(t, "2");
  t.now.day = 10;
  ASSERT_EQ(testing::run_board(t), 0);
  const std::string first_day = t.dir.read("callers.mec");
  t.now.day = 11;
  testing::append_next_call(t.dir);
  ASSERT_EQ(testing::run_board(t), 0);
  std::filesystem::remove(t.dir.file("callers.mec"));
  std::filesystem::remove(t.dir.file("callers.bbs"));
  t.now.day = 12;
  testing::append_next_call(t.dir);
  ASSERT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(file_in(t, "callers2.mec"), first_day);
  EXPECT_EQ(file_in(t, "callers1.mec"), std::nullopt);
  EXPECT_EQ(file_in(t, "callers1.bbs"), std::nullopt);
}

TEST(KeptDays, AKeepStatementThatIsNoDayCountStopsTheRun) {
  for (const char* value : {"0", "10", "x", "", "2.5"}) {
    SCOPED_TRACE(value);
    TestRun t;
    testing::copy_fixture("board", t.dir);
    set_keep_days(t, value);
    EXPECT_EQ(testing::run_board(t), 1);
    EXPECT_EQ(testing::status_line(t.console), msg::bad_keep_days);
    EXPECT_EQ(testing::file_line(t.console), "KESTRIN.CFG");
    EXPECT_FALSE(t.dir.exists("kestrin.dat"));
  }
}

// The bulletins a cut may not lose: the day before's and the two kept
// before it (the third goes by design), .mec and .bbs.
void expect_nothing_lost(const std::map<std::string, std::optional<std::string>>& before,
                         const TestRun& t) {
  const auto now = bulletins_in(t);
  for (int day = 0; day <= 2; ++day) {
    for (const char* extension : {"mec", "bbs"}) {
      const std::optional<std::string>& bytes = before.at(kept(day, extension));
      bool somewhere = false;
      for (int at = 0; at <= 3; ++at) somewhere = somewhere || now.at(kept(at, extension)) == bytes;
      EXPECT_TRUE(somewhere) << kept(day, extension) << " is lost";
    }
  }
}

void check_every_moment(Ending ending) {
  TestRun base;
  prepare_kept_board(base);
  if (::testing::Test::HasFailure()) return;
  const auto before = bulletins_in(base);

  std::vector<testing::FileOperation> operations;
  std::map<std::string, std::optional<std::string>> after;
  std::string data_after;
  {
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    t.now = base.now;
    ASSERT_EQ(testing::run_board(t, {}, testing::record_operations(operations)), 0);
    after = bulletins_in(t);
    data_after = testing::ten_records(t.dir.read("kestrin.dat"));
  }
  ASSERT_EQ(after.at("callers1.mec"), before.at("callers.mec"));
  ASSERT_EQ(after.at("callers3.bbs"), before.at("callers2.bbs"));
  for (size_t k = 1; k <= operations.size(); ++k) {
    SCOPED_TRACE("before operation " + std::to_string(k) + ", " +
                 testing::describe(operations[k - 1]));
    TestRun t;
    t.now = base.now;
    testing::copy_directory(base.dir.path(), t.dir.path());
    EXPECT_EQ(testing::run_ending_before(t, static_cast<int>(k), ending), testing::crashed);
    expect_nothing_lost(before, t);
    EXPECT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(bulletins_in(t), after) << "the rerun did not finish the moves";
    EXPECT_EQ(testing::ten_records(t.dir.read("kestrin.dat")), data_after);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(KeptDaysMoments, ACrashDuringTheMovesLosesNoKeptBulletinAndARerunFinishesThem) {
  check_every_moment(Ending::crash);
}

TEST(KeptDaysMoments, APowerCutDuringTheMovesLosesNoKeptBulletinAndARerunFinishesThem) {
  check_every_moment(Ending::power_cut);
}

}  // namespace
}  // namespace kestrin
