// The log scan in whole runs of the built program, in a copy of the test
// installation: which call is listed, the totals, and the data file.
#include <gtest/gtest.h>

#include <utility>

#include "support/board_runs.h"
#include "support/fixtures.h"
#include "support/maximus_log.h"
#include "support/program_runner.h"

namespace kestrin {
namespace {

using testing::joined_lines;
using testing::log_of;
using testing::panel_text;
using testing::record_file_bytes;

std::string data_file(std::initializer_list<std::string> totals) {
  std::vector<std::string> records = {"03-14-1994", "day.scr", " 1", " 1"};
  records.insert(records.end(), totals.begin(), totals.end());
  return record_file_bytes(records);
}

// The test installation's log with its lines ending in LF alone.
std::string fixture_log_in_lf() {
  std::string log = testing::fixture_file("board", "max.log");
  for (size_t at; (at = log.find("\r\n")) != std::string::npos;) log.erase(at, 1);
  return log;
}

class LogScanProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::have_faketime()) GTEST_SKIP() << "faketime is not installed";
    testing::copy_fixture("board", dir);
  }

  testing::ProgramResult run_at(const std::string& moment) {
    return run_program_binary(testing::ProgramRun{dir.path(), {}, {"LC_ALL=C"}, moment});
  }

  testing::ScratchDir dir;
};

TEST_F(LogScanProgram, CallsOfBothLogShapesAddUpInTheTotals) {
  auto result = run_at("1994-03-14 18:12:30");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(panel_text(result.transcript, 3), "Job completed in 0 seconds.");
  EXPECT_EQ(testing::ten_records(dir.read("kestrin.dat")),
            data_file({" 158", " 0", " 1", " 0", " 1", " 14"}));

  // The board moves to Maximus for UNIX: its log goes on with LF line ends.
  std::string later = log_of(testing::maximus3_session(), "\n");
  for (const auto& [from, to] : {std::pair{"17:58:", "18:30:"}, std::pair{"18:12:", "18:36:"}}) {
    for (size_t at; (at = later.find(from)) != std::string::npos;) later.replace(at, 6, to);
  }
  dir.write("max.log", fixture_log_in_lf() + later);
  result = run_at("1994-03-14 18:40:00");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(panel_text(result.transcript, 3), "Job completed in 0 seconds.");
  EXPECT_EQ(testing::ten_records(dir.read("kestrin.dat")),
            data_file({" 316", " 0", " 2", " 0", " 2", " 28"}));
  const std::string bulletin = dir.read("callers.mec");
  EXPECT_NE(bulletin.find("1   Sample CallerSpringfield5:58pm  6:12pm  14    158"),
            std::string::npos)
      << bulletin;
  EXPECT_NE(bulletin.find("2   Sample CallerSpringfield6:30pm  6:36pm  14    158"),
            std::string::npos)
      << bulletin;
}

// The fixture's bulletin of a day without a call.
const std::string no_entry_bulletin =
    "[cls][yellow]Callers of Mar 14 1994  on Test Board  \r\n"
    "[white]#   Name         City       On      Off     Min  Down\r\n"
    "[yellow]Today    0 min,     0K down,   0 files\r\n";

TEST_F(LogScanProgram, CallerWhoDroppedCarrierLastListsNobody) {
  dir.write("max.log",
            testing::fixture_file("board", "max.log") + log_of(testing::dropped_carrier_session()));
  const auto result = run_at("1994-03-14 18:21:00");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(panel_text(result.transcript, 3), "No user name available or all users in EX list.");
  EXPECT_EQ(panel_text(result.transcript, 4), "MAX.LOG");
  // The first run of the day began the day all the same: nothing of the
  // earlier call counts, and callers see the day's bulletin without entries.
  EXPECT_EQ(testing::ten_records(dir.read("kestrin.dat")),
            data_file({" 0", " 0", " 0", " 0", " 0", " 0"}));
  EXPECT_EQ(dir.read("callers.mec"), no_entry_bulletin);
}

TEST_F(LogScanProgram, LogWithoutSessionListsNobody) {
  dir.write("max.log", log_of({": 14 Mar 17:40:11 MAX  Caller at 2400 bps"}));
  const auto result = run_at("1994-03-14 18:21:00");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(panel_text(result.transcript, 3), "No user has logged onto your system.");
  EXPECT_EQ(dir.read("callers.mec"), no_entry_bulletin);
}

}  // namespace
}  // namespace kestrin
