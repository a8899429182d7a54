#include "capture/log_walk.h"

#include <gtest/gtest.h>

#include "capture/log_reader.h"
#include "capture/log_search.h"
#include "core/configuration.h"
#include "files/record_access.h"
#include "support/maximus_log.h"

namespace kestrin {
namespace {

using testing::log_line;
using testing::log_of;

const std::string begin_line = log_line('+', "17:58:03", "Begin, v3.03 (task=1)");
const std::string caller_line = log_line('+', "17:58:15", "Sample Caller calling (U#=23)");
const std::string sign_off_line =
    log_line('+', "18:12:20", "Sample Caller off-line. Calls=57, Len=14, Today=14");
const std::string end_line = log_line(':', "18:12:21", "End, v3.03 (0)");

class LogWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_plain_format_file(t, "plain.for");
    testing::write_exclusion_list(t, {});
    t.names.format_file_name = "plain.for";
  }
  void TearDown() override { close_all(t.files); }

  WalkEnd walk(const std::string& log) {
    close_all(t.files);
    t.dir.write("max.log", log);
    const FileId file = open_binary(t.files, "max.log");
    scan.exclusion_list = open_record_file(t.files, exclusion_list_file);
    const long start = find_last_session_start(t.files, file, file_length(t.files, file));
    EXPECT_GT(start, 0);
    return walk_session(scan, file, start);
  }

  testing::TestRun t;
  LogScan scan{t.context, t.run.settings, t.names, t.run.eligibility, t.run.variables, t.run.call};
};

const char* const line_ends[] = {"\r\n", "\n"};

// A sign-off line of a 35-character name, as Maximus 3.03 wrote it: 92 bytes.
const std::string long_name = "Maximiliana Konstantinopoulou-Bergh";
const std::string long_sign_off =
    log_line('+', "18:19:40", long_name + " off-line. Calls=1, Len=2, Today=2");

TEST_F(LogWalk, LineLongerThanABlockIsReadWholeAndTheNextLineAfterIt) {
  // A line that is not examined, whose last 89 bytes look like a sign-off
  // line of their own; and a transfer and an upload line that are examined.
  std::string tail = "+ 14 Mar 18:10:30 MAX  Tail off-line. Calls=9, Len=99, Today=99";
  tail.resize(89, '.');
  const std::string warning = log_line('!', "18:10:00", std::string(40, '!')) + tail;
  const std::string transfer =
      log_line('+', "18:10:30", "CPS: 1500 (30720 bytes)  " + std::string(70, '-'));
  const std::string upload = log_line('=', "18:10:30", "UL-Z /files/" + std::string(90, 'u'));
  ASSERT_EQ(long_sign_off.size(), 92u);
  for (const char* end : line_ends) {
    SCOPED_TRACE(end[0] == '\n' ? "LF" : "CR LF");
    t.run.call = CallValues{};
    scan.state = LogScanState{};
    const std::string log = log_of(
        {begin_line, caller_line, warning, transfer, upload, long_sign_off, end_line, ""}, end);
    EXPECT_EQ(walk(log), WalkEnd::keeping_minutes);
    EXPECT_EQ(t.run.call.files_uploaded, 1);
    EXPECT_EQ(scan.state.bytes_uploaded, 30720);
    EXPECT_EQ(t.run.call.alias, long_name);
    EXPECT_EQ(t.run.call.calls, "1");
    EXPECT_EQ(t.run.call.minutes, "2");
    EXPECT_EQ(t.run.call.logoff_time, "18:19:40");
  }
}

TEST_F(LogWalk, LongLineAcrossTheEndOfWhatTheReaderHoldsIsReadWhole) {
  // The reader holds the log from the session start on, as far as one read of
  // the file layer takes; the sign-off line is put across that end.
  std::string head = log_of({begin_line, caller_line});
  int messages = 0;
  for (; head.size() < log_window_size - 400; ++messages) {
    // Each other than the one before, so that no run of equal reads ends the walk.
    head +=
        log_line('#', "18:01:09", "Msg to Sysop, #" + std::to_string(10000 + messages)) + "\r\n";
  }
  const long window_end = static_cast<long>(head.find(" MAX  Begin, ")) + 1 + log_window_size;
  for (const long before_end : {1L, 60L, 91L, 92L, 93L, 150L}) {
    t.run.call = CallValues{};
    // A line that is not examined fills up to where the sign-off line starts.
    const long pad = window_end - before_end - static_cast<long>(head.size()) - 1 - 2;
    const std::string log = head + log_of({"!" + std::string(static_cast<size_t>(pad) - 1, '.'),
                                           long_sign_off, end_line, ""});
    ASSERT_EQ(log.find(long_sign_off) + 1, static_cast<size_t>(window_end - before_end));
    EXPECT_EQ(walk(log), WalkEnd::keeping_minutes);
    EXPECT_EQ(t.run.call.messages, messages) << before_end;
    EXPECT_EQ(t.run.call.alias, long_name) << before_end;
    EXPECT_EQ(t.run.call.minutes, "2") << before_end;
  }
}

TEST_F(LogWalk, LineOverTheTextLimitIsPassedOverUntilItsTailFitsABlock) {
  // Only the last 89 bytes of such a line and its CR come to be examined.
  std::string tail = "#" + std::string(20, '.') + "  Msg to Sysop, area 1";
  tail.resize(89, '.');
  for (const long size : {max_text_length - 1, max_text_length}) {  // without the CR
    t.run.call.messages = 0;
    std::string line = "!";
    // Bytes that differ from block to block, so that no run of equal reads ends the walk.
    while (line.size() < static_cast<size_t>(size) - tail.size())
      line += char('a' + line.size() % 26);
    line += tail;
    const bool whole = size < max_text_length;
    EXPECT_EQ(walk(log_of({begin_line, caller_line, line, sign_off_line, end_line, ""})),
              WalkEnd::keeping_minutes);
    EXPECT_EQ(t.run.call.messages, whole ? 0 : 1) << line.size();
    EXPECT_EQ(t.run.call.alias, "Sample Caller");  // the walk went on after it
  }
}

TEST_F(LogWalk, RunOfEqualBlocksEndsTheWalkAtTheFifthRepeat) {
  // Within the text limit the zero bytes and their line end are one line;
  // beyond it they are passed over a byte at a time, and every read of
  // them is the same.
  struct Case {
    size_t zero_bytes;
    bool reaches_sign_off;
  } cases[] = {{max_text_length - 1, true}, {max_text_length, false}};
  for (const Case& c : cases) {
    t.run.call.alias.clear();
    const std::string log = log_of({begin_line, caller_line}) + std::string(c.zero_bytes, '\0') +
                            log_of({"", sign_off_line, end_line, ""});
    EXPECT_EQ(walk(log), WalkEnd::keeping_minutes);
    EXPECT_EQ(t.run.call.alias, c.reaches_sign_off ? "Sample Caller" : "") << c.zero_bytes;
  }
}

// A session that the log ends with is read to its last line, its End line
// above all; bytes after the last line end are not a line.
TEST_F(LogWalk, EveryWholeLineOfTheLogsLastBytesIsExamined) {
  for (const char* end : line_ends) {
    for (const std::string& tail : {std::string(), std::string("= 14 Mar 18:06:57 MAX  DL-Z C")}) {
      t.run.call.files_downloaded = 0;
      const std::string last_two =
          log_of({log_line('=', "18:06:55", "DL-Z A"), log_line('=', "18:06:56", "DL-Z B")}, end);
      ASSERT_LT(last_two.size(), 90u);
      ASSERT_GE(last_two.size(), 51u);
      walk(log_of({begin_line, caller_line}, end) + last_two + tail);
      EXPECT_EQ(t.run.call.files_downloaded, 2) << "line end " << end;
    }
  }
}

TEST_F(LogWalk, LfLogKeepsEveryLinesFlag) {
  // Cut at CR, an LF log would be one long line and the flags lost.
  const std::string transfer = log_line('+', "18:06:55", "CPS: 1388 (1000 bytes)");
  const std::string download = log_line('=', "18:06:55", "DL-Z LIST92.ZIP");
  EXPECT_EQ(walk(log_of({begin_line, caller_line, transfer, download, download, sign_off_line,
                         end_line, ""},
                        "\n")),
            WalkEnd::keeping_minutes);
  EXPECT_EQ(scan.state.log_caller_name, "Sample Caller");
  EXPECT_EQ(t.run.call.files_downloaded, 2);
  EXPECT_EQ(scan.state.bytes_downloaded, 2000);
  EXPECT_EQ(t.run.call.minutes, "14");
}

TEST_F(LogWalk, EveryReadCountsTowardsTheQwkLineCountWhichWrapsPast100) {
  scan.state.lines_since_qwk = 99;
  walk(log_of({begin_line, caller_line, sign_off_line, end_line, ""}));
  EXPECT_EQ(scan.state.lines_since_qwk, 1);  // 100, 0, 1
}

TEST_F(LogWalk, LinesMaximusAppendsDuringTheWalkAreWalkedToo) {
  // Appended before the walk's first read, or at its second look at the
  // length, after the reader holds the log as it was.
  const struct {
    FileOp op;
    int n;
  } moments[] = {{FileOp::read, 1}, {FileOp::length, 2}};
  for (const auto& moment : moments) {
    SCOPED_TRACE(static_cast<int>(moment.op));
    close_all(t.files);
    t.run.call = CallValues{};
    scan.state = LogScanState{};
    const std::string start = log_of({begin_line, caller_line, ""});
    t.dir.write("max.log", start);
    const FileId file = open_binary_for_reading(t.files, "max.log");
    scan.exclusion_list = open_record_file(t.files, exclusion_list_file);
    int seen = 0;
    t.files.fault = [&](FileOp op, const std::string& path) {
      if (op == moment.op && path.ends_with("max.log") && ++seen == moment.n) {
        t.dir.write("max.log", start + log_of({sign_off_line, end_line, ""}));
      }
      return 0;
    };
    EXPECT_EQ(walk_session(scan, file, 1 + static_cast<long>(begin_line.find(" MAX  Begin, "))),
              WalkEnd::keeping_minutes);
    t.files.fault = {};
    EXPECT_EQ(t.run.call.minutes, "14");
    EXPECT_EQ(t.run.call.logoff_time, "18:12:20");
  }
}

}  // namespace
}  // namespace kestrin
