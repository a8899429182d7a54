/*
 * Runs the log scan on small logs written into a scratch directory and checks the call's values,
 * the day's totals, the data file and the console. A test sets up the run through the fixture,
 * calls scan() with the log's text, and then reads t.run or the stored outcome. The scan takes the
 * last session of the log alone. It ends in one of three ways: it returns and the run goes on, it
 * ends the run with status 0 because nobody is to be listed, or it stops with status 1 on an
 * error.
 */
#include "capture/log_scan.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/maximus_log.h"
#include "support/state_run.h"

namespace kestrin {
namespace {

using testing::joined_lines;
using testing::Lines;
using testing::log_of;
using testing::record_file_bytes;

// Put before the session under test to show that the scan starts at the last one: its 4096 bytes,
// its download and its 5 minutes must appear in no result.
const Lines earlier_session = {
    "+ 14 Mar 17:40:00 MAX  Begin, v3.03 (task=1)",
    ": 14 Mar 17:40:00 MAX  Caller at 2400 bps",
    "+ 14 Mar 17:40:12 MAX  Earlier Caller calling (U#=5)",
    "+ 14 Mar 17:44:00 MAX  CPS: 200 (4096 bytes)  Efficiency: 80%",
    "= 14 Mar 17:44:00 MAX  DL-Z C:\\MAX\\FILE\\UTIL\\OLD.ZIP",
    "+ 14 Mar 17:45:00 MAX  Earlier Caller off-line. Calls=3, Len=5, Today=5",
    ": 14 Mar 17:45:01 MAX  End, v3.03 (0)",
    "",
};

// Every kind of line: speed, caller, messages (one line with both markers),
// downloads after transfer lines, a free download, a QWK upload and the
// upload after it, lines that match nothing, the sign-off and the end.
const Lines full_session = {
    "+ 14 Mar 17:58:03 MAX  Begin, v3.03 (task=1)",
    ": 14 Mar 17:58:03 MAX  Caller at 14400 bps",
    "+ 14 Mar 17:58:15 MAX  Sample Caller calling (U#=23)",
    ": 14 Mar 17:58:20 MAX  Msg.area 1 (General)",
    "# 14 Mar 18:01:09 MAX  Msg to Sysop, area 1, #412",
    "# 14 Mar 18:01:30 MAX  QWK msg to Sysop,  Msg to All",
    "# 14 Mar 18:02:40 MAX  Altered msg to Sysop, area 1, #412",
    ": 14 Mar 18:05:10 MAX  File area 3 (Utilities)",
    "+ 14 Mar 18:06:55 MAX  CPS: 1388 (162304 bytes)  Efficiency: 96%",
    "= 14 Mar 18:06:55 MAX  DL-Z C:\\MAX\\FILE\\UTIL\\LIST92.ZIP",
    "+ 14 Mar 18:08:10 MAX  CPS: 2010 (51200 bytes)  Efficiency: 97%",
    "= 14 Mar 18:08:10 MAX  DL-Z C:\\MAX\\FILE\\UTIL\\A.ZIP",
    "= 14 Mar 18:08:10 MAX  DL-Z C:\\MAX\\FILE\\UTIL\\B.ZIP",
    "= 14 Mar 18:08:11 MAX  Free DL: reimbursed 50 Kb",
    "+ 14 Mar 18:09:00 MAX  Upload QWK packet",
    "+ 14 Mar 18:09:02 MAX  CPS: 900 (10240 bytes)  Efficiency: 90%",
    "= 14 Mar 18:09:02 MAX  UL-Z C:\\MAX\\FILE\\UPLOAD\\SAMPLE.QWK",
    "+ 14 Mar 18:10:30 MAX  CPS: 1500 (30720 bytes)  Efficiency: 95%",
    "= 14 Mar 18:10:30 MAX  UL-Z C:\\MAX\\FILE\\UPLOAD\\NEWFILE.ZIP",
    "! 14 Mar 18:12:00 MAX  Time limit",
    "+ 14 Mar 18:12:20 MAX  Sample Caller off-line. Calls=57, Len=14, Today=14",
    ": 14 Mar 18:12:21 MAX  End, v3.03 (0)",
    "",
};

// A session in which nobody signed on: there is no calling line, so the log gives no caller name.
const Lines begin_and_end_only = {
    "+ 14 Mar 18:20:01 MAX  Begin, v3.03 (task=1)",
    ": 14 Mar 18:20:02 MAX  End, v3.03 (0)",
    "",
};

// The data file as save_variables leaves it for the test's run, with the
// given date and totals.
std::string data_file(const std::string& date, std::initializer_list<std::string> totals) {
  // The first four records have to agree with the names and indexes set in SetUp. The six totals
  // follow as kilobytes down and up, files down and up, messages and minutes, each number with a
  // leading blank.
  std::vector<std::string> records = {date, "day1.scr", " 1", " 1"};
  records.insert(records.end(), totals.begin(), totals.end());
  return record_file_bytes(records);
}

// Holds one run whose starting state SetUp restores. It does not clear the call's values apart
// from caller_name, so a test that scans twice must clear by hand what the second scan might leave
// alone.
class LogScan : public ::testing::Test {
 protected:
  // Tests that go through several cases call it again for each.
  void SetUp() override {
    // The scratch directory stays the same when a test calls SetUp again, so files left by the
    // case before would falsify the checks for their existence.
    for (const char* name : {"kestrin.dat", "callers.mec", "callers.bbs"}) {
      std::filesystem::remove(t.dir.file(name));
    }
    testing::write_plain_format_file(t, "plain.for");
    testing::write_exclusion_list(t, {"Sysop"});
    t.names.format_file_name = "plain.for";
    t.names.log_file_name = "max.log";
    t.run.variables.last_run_date = "03-14-1994";
    // Emptied so that the scan's own session is the only one remembered, as
    // expect_session_remembered_unsaved requires.
    t.run.variables.listing = {};
    t.names.screen_file_name = "day1.scr";
    t.run.variables.screen_index = " 1";
    t.run.variables.format_index = " 1";
    t.run.eligibility.caller_excluded = false;
    t.run.call.caller_name = "Sample Caller";  // the last user record's caller
    DailyTotals& totals = t.run.variables.totals;
    // The six totals start with different numbers, so an amount added to the wrong one shows up.
    totals.kilobytes_downloaded = 100, totals.kilobytes_uploaded = 5;
    totals.files_downloaded = 4, totals.files_uploaded = 1;
    totals.messages = 7, totals.minutes = 30;
  }

  // Overwrites max.log, so a test for an empty or absent log has to call run_scan directly. The
  // state in `before` stands for what an earlier scan left behind.
  testing::ScanOutcome scan(const std::string& log, const LogScanState& before = {}) {
    t.dir.write("max.log", log);
    scanned = testing::run_scan(t.run, before);
    return scanned;
  }

  std::string status_line() const { return testing::status_line(t.console); }
  std::string file_line() const { return testing::file_line(t.console); }

  void expect_full_session_values() {
    const CallValues& call = t.run.call;
    EXPECT_EQ(call.speed, "14400");
    EXPECT_EQ(call.user_number, "23");
    EXPECT_EQ(scanned.state.log_caller_name, "Sample Caller");
    // Taken from the calling line, not from the Begin line twelve seconds earlier; the sign-off
    // time likewise comes from the off-line line and not from End.
    EXPECT_EQ(call.logon_time, "17:58:15");
    EXPECT_EQ(call.alias, "Sample Caller");
    EXPECT_EQ(call.calls, "57");
    EXPECT_EQ(call.minutes, "14");
    EXPECT_EQ(call.logoff_time, "18:12:20");
    // Three lines speak of a message, yet the count is 2: the altered message adds nothing, and
    // the QWK line with two markers counts once.
    EXPECT_EQ(call.messages, 2);
    // Three DL lines less the one free download.
    EXPECT_EQ(call.files_downloaded, 2);
    // The QWK packet is not counted as an uploaded file, nor are its 10240 bytes: only
    // NEWFILE.ZIP's 30720 bytes remain, which make 30 kilobytes.
    EXPECT_EQ(call.files_uploaded, 1);
    // The bytes are LIST92.ZIP's 162304 and 51200 for one of the other two files, as the free one
    // is taken off again. Divided by 1024 they make 208.5, which comes out as 208.
    EXPECT_EQ(call.kilobytes_downloaded, 208);  // 213504 bytes
    EXPECT_EQ(call.kilobytes_uploaded, 30);
    const DailyTotals& totals = t.run.variables.totals;
    // Each total is SetUp's value plus the call's: 100 + 208 here, 30 + 14 for the minutes.
    EXPECT_EQ(totals.kilobytes_downloaded, 308);
    EXPECT_EQ(totals.kilobytes_uploaded, 35);
    EXPECT_EQ(totals.files_downloaded, 6);
    EXPECT_EQ(totals.files_uploaded, 2);
    EXPECT_EQ(totals.messages, 9);
    EXPECT_EQ(totals.minutes, 44);
    EXPECT_EQ(t.run.variables.last_run_date, "03-14-1994");
    expect_session_remembered_unsaved();
  }

  // The call's session joins the listing memory, which reaches the data file
  // with the new bulletin, not with the scan.
  void expect_session_remembered_unsaved() {
    EXPECT_FALSE(t.dir.exists("kestrin.dat"));
    const std::vector<SessionMark>& sessions = t.run.variables.listing.sessions;
    // ASSERT leaves this helper when the list is empty, before sessions[0] would read past its
    // end.
    ASSERT_EQ(sessions.size(), 1u);
    // A session's position counts from 1 and points at the blank before MAX in its Begin line. For
    // a session at the very start of the log that is 18, after the 17 characters of "+ 14 Mar
    // 17:58:03".
    EXPECT_EQ(sessions[0].position,
              static_cast<long>(t.dir.read("max.log").rfind(" MAX  Begin, ") + 1));
  }

  // A session that lists nobody is remembered all the same: the data file
  // holds the records and the session, marked as listing nobody.
  void expect_saved_and_remembered_unlisted(const std::string& records) {
    const std::string data = t.dir.read("kestrin.dat");
    // Both sides are cut to their first ten records, because the listing memory follows them in
    // the saved file and is checked separately below.
    EXPECT_EQ(testing::ten_records(data), testing::ten_records(records));
    const std::vector<std::string> texts = testing::record_texts(data, 12);
    EXPECT_EQ(texts[10], "KESTRIN-LISTED 1 0 1");
    EXPECT_EQ(texts[11].substr(texts[11].size() - 2), " -") << texts[11];
  }

  testing::TestRun t;
  testing::ScanOutcome scanned;  // of the latest scan()
};

TEST_F(LogScan, LastSessionGivesTheValuesOfTheCallAndTheTotals) {
  CallValues& call = t.run.call;  // an earlier scan's values
  // Leftovers that the scan has to reset: if it added to them, the message count would be 11
  // instead of 2.
  call.messages = 9, call.files_downloaded = 9, call.kilobytes_downloaded = 9;
  const auto outcome = scan(log_of(joined_lines({earlier_session, full_session})));
  ASSERT_TRUE(outcome.returned);
  EXPECT_EQ(status_line(), msg::reading_log);
  EXPECT_EQ(file_line(), "MAX.LOG");
  expect_full_session_values();
}

TEST_F(LogScan, LogWithLfLineEndsGivesTheSameCall) {
  // Each line is one byte shorter than with CR LF, so this fails if the scan steps over a fixed
  // two-byte line end.
  const auto outcome = scan(log_of(joined_lines({earlier_session, full_session}), "\n"));
  ASSERT_TRUE(outcome.returned);
  expect_full_session_values();
}

TEST_F(LogScan, Maximus3SessionInEitherLineEnd) {
  for (const char* end : {"\r\n", "\n"}) {
    // Restores the totals for the second line end; without it the kilobytes would go on from 258
    // to 416.
    SetUp();
    ASSERT_TRUE(
        scan(log_of(joined_lines({earlier_session, testing::maximus3_session()}), end)).returned);
    const CallValues& call = t.run.call;
    EXPECT_EQ(call.speed, "14400");
    EXPECT_EQ(call.user_number, "");
    EXPECT_EQ(scanned.state.log_caller_name, "Sample Caller");
    EXPECT_EQ(call.logon_time, "17:58:15");
    EXPECT_EQ(call.alias, "Sample Caller");
    EXPECT_EQ(call.minutes, "14");
    EXPECT_EQ(call.logoff_time, "18:12:20");
    EXPECT_EQ(call.messages, 1);
    EXPECT_EQ(call.files_downloaded, 1);
    EXPECT_EQ(call.kilobytes_downloaded, 158);  // 162304 bytes
    EXPECT_EQ(t.run.variables.totals.kilobytes_downloaded, 258);
    EXPECT_EQ(t.run.variables.totals.minutes, 44);
    expect_session_remembered_unsaved();
  }
}

TEST_F(LogScan, ExcludedCallerEndsWithNobodyListedAndTheVariablesSaved) {
  // Without the day's steps before it, the date stays the one it was given.
  t.run.variables.last_run_date = "03-13-1994";
  // SetUp is not called between the four rounds, yet the same six totals are expected after each,
  // so an excluded call must add nothing to them.
  for (const char* end : {"\r\n", "\n"}) {
    for (const Lines& session : {full_session, testing::maximus3_session()}) {
      t.run.eligibility.caller_excluded = true;
      const auto outcome = scan(log_of(joined_lines({earlier_session, session}), end));
      EXPECT_FALSE(outcome.returned);
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(status_line(), msg::no_caller);
      EXPECT_EQ(file_line(), "MAX.LOG");
      EXPECT_EQ(t.console.row, 6);
      EXPECT_EQ(t.console.column, 1);
      EXPECT_EQ(t.run.call.logon_time, "");
      EXPECT_EQ(t.run.call.minutes, "0");
      expect_saved_and_remembered_unlisted(
          data_file("03-13-1994", {" 100", " 5", " 4", " 1", " 7", " 30"}));
    }
  }
}

TEST_F(LogScan, SignOffNameInTheExclusionListEndsWithTheFileCountsSaved) {
  // The run starts with caller_excluded false, so the exclusion comes to light only at the
  // sign-off name, which matches in another letter case. The file counts have been added by then,
  // 4 + 2 and 1 + 1, while kilobytes, messages and minutes keep their starting values.
  testing::write_exclusion_list(t, {"Sysop", "SAMPLE CALLER"});
  const auto outcome = scan(log_of(joined_lines({earlier_session, full_session})));
  EXPECT_FALSE(outcome.returned);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(status_line(), msg::no_caller);
  EXPECT_EQ(t.run.call.alias, "Sample Caller");
  // Only the download and upload counts reach the totals.
  expect_saved_and_remembered_unlisted(
      data_file("03-14-1994", {" 100", " 5", " 6", " 2", " 7", " 30"}));
}

TEST_F(LogScan, LogWithoutSessionEndsWithNobodyLoggedOnAndNothingSaved) {
  // None of the three has a session's Begin line: the first holds other lines of a session, the
  // second the Begin text without the date and blank before it, and the third is one long run of
  // bytes that the search must get through without finding anything.
  for (const std::string& log :
       {log_of({": 14 Mar 17:40:00 MAX  Caller at 2400 bps", ": 14 Mar 17:45:01 MAX  End,"}),
        std::string("MAX  Begin, v3.03"), std::string(200000, 'x')}) {
    const auto outcome = scan(log);
    EXPECT_FALSE(outcome.returned);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(status_line(), msg::no_session);
    EXPECT_EQ(file_line(), "MAX.LOG");
    EXPECT_EQ(t.console.row, 5);
    EXPECT_EQ(t.console.column, 1);
    // Unlike an excluded caller, a log without any session leaves no data file, as there is no
    // session to remember.
    EXPECT_FALSE(t.dir.exists("kestrin.dat"));
  }
}

TEST_F(LogScan, EmptyOrMissingLogStopsWithTheLogMessage) {
  t.dir.write("max.log", "");
  // An empty log is an error with status 1, whereas a log with text but no session ends with
  // status 0.
  auto outcome = testing::run_scan(t.run);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(status_line(), msg::log_missing);
  EXPECT_EQ(file_line(), "MAX.LOG");

  t.names.log_file_name = "nolog.log";
  outcome = testing::run_scan(t.run);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(status_line(), msg::log_missing);
  EXPECT_EQ(file_line(), "NOLOG.LOG");
  EXPECT_FALSE(t.dir.exists("nolog.log"));  // Maximus's log is never created
}

TEST_F(LogScan, ShortLastSessionAtTheEndListsNobodyAndCountsNothingTwice) {
  for (const Lines& last : {begin_and_end_only, testing::dropped_carrier_session()}) {
    SetUp();
    // The complete session before the last one must not be picked up instead: its call would bring
    // the kilobytes from 100 to 308 and the minutes from 30 to 44.
    const auto outcome = scan(log_of(joined_lines({full_session, last})));
    EXPECT_FALSE(outcome.returned);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(status_line(), msg::no_caller);
    EXPECT_EQ(scanned.state.log_caller_name, "");
    expect_saved_and_remembered_unlisted(
        data_file("03-14-1994", {" 100", " 5", " 4", " 1", " 7", " 30"}));
  }
}

TEST_F(LogScan, SignOffLineInTheLastFiftyBytesIsNotExamined) {
  const std::string head = log_of({"+ 14 Mar 17:58:03 MAX  Begin, v3.03 (task=1)",
                                   "+ 14 Mar 17:58:15 MAX  Sample Caller calling (U#=23)"});
  const std::string sign_off = "+ 14 Mar 18:12:20 MAX  Al off-line. Calls=5, Len=1, Today=1\r\n";
  ASSERT_EQ(sign_off.size(), 61u);

  ASSERT_TRUE(scan(head + sign_off).returned);  // 61 bytes: read, and examined
  EXPECT_EQ(t.run.call.alias, "Al");
  EXPECT_EQ(t.run.call.minutes, "1");
  EXPECT_EQ(t.run.call.logoff_time, "18:12:20");

  SetUp();
  // SetUp leaves these two from the first scan, and the scan does not clear the alias itself, so
  // "Al" would still be there.
  t.run.call.minutes.clear();
  t.run.call.alias.clear();
  // The first 50 bytes reach exactly to the end of "Len=1". Name and minutes are both present, so
  // it is the line's place in the log's last 50 bytes that keeps them from being read.
  ASSERT_TRUE(scan(head + sign_off.substr(0, 50)).returned);
  EXPECT_EQ(t.run.call.alias, "");
  EXPECT_EQ(t.run.call.minutes, "0");  // no sign-off line, no minutes
  EXPECT_EQ(t.run.call.logoff_time, "");
  EXPECT_EQ(t.run.variables.totals.minutes, 30);
}

TEST_F(LogScan, SessionWithoutSignOffLineShowsZeroMinutesHoweverTheLogEnds) {
  const Lines head = {"+ 14 Mar 17:58:03 MAX  Begin, v3.03 (task=1)",
                      "+ 14 Mar 17:58:15 MAX  Sample Caller calling (U#=23)",
                      "# 14 Mar 18:01:09 MAX  Msg to Sysop, area 1, #412"};
  // Its first 60 characters, used in the last case, end directly after "Len", so the line breaks
  // off before the number of minutes.
  const std::string sign_off =
      "+ 14 Mar 18:12:20 MAX  Sample Caller off-line. Calls=57, Len=14, Today=14";
  const struct {
    const char* what;
    std::string rest;
  } cases[] = {
      {"log ends with the lines", ""},
      {"last line read short", log_of({"! 14 Mar 18:12:00 MAX  Carrier lost, the call ends here"})},
      {"zero bytes at the end", std::string(300, '\0')},
      {"half a sign-off line", sign_off.substr(0, 60)},
  };
  for (const auto& c : cases) {
    for (const char* end : {"\r\n", "\n"}) {
      SCOPED_TRACE(c.what);
      SetUp();
      // Emptied so that the "0" expected below must come from this scan and not from the round
      // before.
      t.run.call.minutes.clear();
      ASSERT_TRUE(scan(log_of(head, end) + c.rest).returned);
      EXPECT_EQ(t.run.call.minutes, "0");
      EXPECT_EQ(t.run.variables.totals.minutes, 30);
    }
  }
}

TEST_F(LogScan, TwoFreeDownloadLinesOfOneFreeFileTakeItOffOnce) {
  const Lines session = {
      "+ 22 Dec 18:40:02 MAX  Begin, v3.03 (task=1)",
      "+ 22 Dec 18:40:15 MAX  Sample Caller calling",
      "+ 22 Dec 18:47:02 MAX  CPS: 1820 (153600 bytes)  Efficiency: 97%",
      "= 22 Dec 18:47:02 MAX  DL-Z /var/max/file/list92.zip",
      "+ 22 Dec 18:48:13 MAX  CPS: 1790 (61440 bytes)  Efficiency: 96%",
      "= 22 Dec 18:48:13 MAX  DL-Z /var/max/file/freebie.zip",
      "= 22 Dec 18:48:13 MAX  Free DL: reimbursed 0 seconds",
      "= 22 Dec 18:48:13 MAX  Free DL: reimbursed 60 Kb",
      "+ 22 Dec 18:49:40 MAX  Sample Caller off-line. Calls=58, Len=10, Today=10",
      ": 22 Dec 18:49:41 MAX  End, v3.03 (0)",
      "",
  };
  ASSERT_TRUE(scan(log_of(session, "\n")).returned);
  // One free line gives back time and the other kilobytes, both for freebie.zip. Taken off once,
  // its 61440 bytes leave 153600, which is 150 kilobytes, and one file of two. Taken off twice, no
  // file and only 90 kilobytes would be left.
  EXPECT_EQ(t.run.call.files_downloaded, 1);
  EXPECT_EQ(t.run.call.kilobytes_downloaded, 150);
  EXPECT_EQ(t.run.variables.totals.files_downloaded, 5);
  EXPECT_EQ(t.run.variables.totals.kilobytes_downloaded, 250);
}

TEST_F(LogScan, ValuesOfTheRunBeforeTheScanDoNotCarryOver) {
  CallValues& call = t.run.call;
  call.files_downloaded = 9, call.files_uploaded = 9, call.messages = 9;
  call.kilobytes_downloaded = 9, call.kilobytes_uploaded = 9;
  call.logon_time = "junk", call.logoff_time = "junk", call.alias = "kept";
  LogScanState earlier;
  // X.ZIP below has no transfer line before it, so these 5000 bytes would be credited to it if the
  // scan kept them.
  earlier.transfer_bytes = 5000;
  earlier.bytes_downloaded = earlier.bytes_uploaded = 9000;
  ASSERT_TRUE(scan(log_of({"+ 14 Mar 17:58:03 MAX  Begin, v3.03 (task=1)",
                           "+ 14 Mar 17:58:15 MAX  Sample Caller calling (U#=23)",
                           "= 14 Mar 17:59:00 MAX  DL-Z C:\\MAX\\FILE\\X.ZIP",
                           "! 14 Mar 18:00:00 MAX  Carrier lost", "",
                           "! 14 Mar 18:00:01 MAX  Time limit"}),
                   earlier)
                  .returned);
  EXPECT_EQ(call.kilobytes_downloaded, 0);
  EXPECT_EQ(call.kilobytes_uploaded, 0);
  // A download without a known size still counts as a file, with 0 kilobytes.
  EXPECT_EQ(call.files_downloaded, 1);
  EXPECT_EQ(call.files_uploaded, 0);
  EXPECT_EQ(call.messages, 0);
  EXPECT_EQ(call.logon_time, "17:58:15");
  EXPECT_EQ(call.logoff_time, "");
  EXPECT_EQ(call.minutes, "0");
  // The alias is set from the sign-off line, which this session lacks, so the old value stays.
  EXPECT_EQ(call.alias, "kept");
}

TEST_F(LogScan, LineWhoseCutFailsStopsWithTheLogMessage) {
  // The speed line breaks off after three digits, and taking the speed out of it fails. That ends
  // the whole scan under the log's message, though complete lines follow, and nothing is saved.
  const auto outcome = scan(log_of({"+ 14 Mar 17:58:03 MAX  Begin, v3.03 (task=1)",
                                    ": 14 Mar 17:58:03 MAX  Caller at 123",
                                    "+ 14 Mar 17:58:15 MAX  Sample Caller calling (U#=23)",
                                    ": 14 Mar 18:00:00 MAX  End, v3.03 (0)", ""}));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(status_line(), msg::log_missing);
  EXPECT_FALSE(t.dir.exists("kestrin.dat"));
}

TEST_F(LogScan, StartFailureFallsBackToTheDefaultFormatFileOnce) {
  testing::write_plain_format_file(t, "kestrin.for");
  int failures_left = 1;
  // Captures by reference, so the new value of failures_left further down reaches the fault
  // already installed. The count goes down only when the exclusion list is opened, because &&
  // skips it for other operations.
  t.files.fault = [&](FileOp op, const std::string& path) {
    const bool exclusion_open = op == FileOp::open && path.ends_with("exc.(x)");
    return exclusion_open && failures_left-- > 0 ? 53 : 0;
  };
  ASSERT_TRUE(scan(log_of(full_session)).returned);
  EXPECT_EQ(t.names.format_file_name, "kestrin.for");
  EXPECT_EQ(t.run.call.logon_time, "17:58:15");

  // Also puts plain.for back as the Format file, which the first scan replaced with kestrin.for.
  // With two failures the second attempt fails too, and the message names the configured file, not
  // the default.
  SetUp();
  failures_left = 2;
  const auto outcome = scan(log_of(full_session));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(status_line(), msg::bad_format_file);
  EXPECT_EQ(file_line(), "PLAIN.FOR");
}

TEST_F(LogScan, NewDayRemovesTheFixedBulletinNames) {
  struct Case {
    const char* last_run_date;
    bool mec_there, bbs_there, removed;
  } cases[] = {
      {"03-13-1994", true, true, true},
      {"03-13-1994", false, true, true},
      {"03-13-1994", false, false, true},
      {"03-14-1994", true, true, false},
  };
  // The third case has neither file on a new day: removing what is not there must not stop the
  // scan. The last keeps both, since the stored date is already the day of the run.
  for (const Case& c : cases) {
    SetUp();
    t.run.variables.last_run_date = c.last_run_date;
    if (c.mec_there) t.dir.write("callers.mec", "old");
    if (c.bbs_there) t.dir.write("callers.bbs", "old");
    ASSERT_TRUE(scan(log_of(full_session)).returned) << c.last_run_date;
    // A file may be there afterwards only if the case wrote it and the day has not changed.
    EXPECT_EQ(t.dir.exists("callers.mec"), c.mec_there && !c.removed);
    EXPECT_EQ(t.dir.exists("callers.bbs"), c.bbs_there && !c.removed);
  }
}

}  // namespace
}  // namespace kestrin
