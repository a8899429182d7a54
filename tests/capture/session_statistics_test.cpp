/*
 * Feeds single log lines to the examination and checks what each leaves behind: the answer whether
 * the walk goes on, the values of the call, the day's totals and the scan state. One scan serves a
 * whole test, so what a line stores is there for the next: a download adds the byte count of the
 * transfer line before it, and the order of the lines matters. The last test examines no lines and
 * has a finished call added to the totals.
 */
#include "capture/session_statistics.h"

#include <gtest/gtest.h>

#include "core/configuration.h"
#include "support/maximus_log.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::log_line;

// One examined line at a time, with a Format file that shows log times as
// they are and an exclusion list the test may fill.
class SessionStatistics : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_plain_format_file(t, "plain.for");
    t.names.format_file_name = "plain.for";
    use_exclusion_list({});
  }
  void TearDown() override { close_all(t.files); }

  void use_exclusion_list(const std::vector<std::string>& names) {
    // The list file is written anew, so the old one is closed first. The new id must go into scan,
    // or the next sign-off line would read through a closed file.
    close(t.files, scan.exclusion_list);
    testing::write_exclusion_list(t, names);
    scan.exclusion_list = open_record_file(t.files, exclusion_list_file);
  }

  // The line end is part of the text examined. It is one byte, CR or LF, and cuts measured from
  // the end of the line count it.
  LineAnswer examine(const std::string& line, const std::string& end = "\r") {
    return examine_log_line(scan, line + end);
  }

  // The error number a line fails with, 0 when it does not fail.
  int failure_of(const std::string& line) {
    // A RunError alone is turned into a number; another exception passes through and fails the
    // test.
    try {
      examine(line);
    } catch (const RunError& error) {
      return error.number;
    }
    return 0;
  }

  // Must stand before scan, which is built from its members. Tests change t.run later, as with
  // exclusion_count, and the examination sees the change.
  testing::TestRun t;
  LogScan scan{t.context, t.run.settings, t.names, t.run.eligibility, t.run.variables, t.run.call};
};

const char* const line_ends[] = {"\r", "\n"};

// The text starts in column 24, so the ten bytes of "Caller at " put the speed in column 34. The
// five bytes left off are " bps" and the line end. "Caller at 14400 bps" makes a line of 23 + 19 +
// 1 = 43 bytes, of which 43 - 33 - 5 = 5 are cut. Leading blanks are dropped, as the 2400 case
// shows.
TEST_F(SessionStatistics, SpeedIsCutFromColumn34ToFiveBytesBeforeTheEnd) {
  struct Case {
    const char* text;
    const char* speed;
  } cases[] = {
      {"Caller at 14400 bps", "14400"},
      {"Caller at   2400 bps", "2400"},
      {"Caller at 38400/ARQ bps", "38400/ARQ"},
      {"Hello, Caller at 9600 bps", "ler at 9600"},  // the cut ignores where the marker was
      {"Caller at 1234", ""},                        // 38 bytes: nothing left
  };
  for (const char* end : line_ends) {
    for (const Case& c : cases) {
      t.run.call.speed = "old";
      EXPECT_EQ(examine(log_line(':', "17:58:03", c.text), end), LineAnswer::next_line);
      EXPECT_EQ(t.run.call.speed, c.speed) << c.text;
    }
  }
  t.run.call.speed = "old";
  examine(": Caller at 14400 bps, said a line of another shape");  // marker in column 2
  EXPECT_EQ(t.run.call.speed, "old");
}

// The name runs from column 24 to the marker. The user number runs from behind "(U#=" to two bytes
// before the end, which leaves off the bracket and the line end; for "(U#=)" that is 2 - 2 = 0
// bytes, an empty number and no failure.
TEST_F(SessionStatistics, CallerLineGivesNameUserNumberAndLogonTime) {
  struct Case {
    const char* text;
    const char* name;
    const char* user;
  } cases[] = {
      {"Sample Caller calling (U#=23)", "Sample Caller", "23"},
      {"Sample Caller calling (U#=)", "Sample Caller", ""},
      {" calling (U#=7)", "", "7"},                    // marker in column 24: no name
      {"Sample Caller calling", "Sample Caller", ""},  // Maximus 3 writes no number
      {" calling", "", ""},
  };
  for (const char* end : line_ends) {
    for (const Case& c : cases) {
      // A stale number, which a line without one has to empty.
      t.run.call.user_number = "99";
      EXPECT_EQ(examine(log_line('+', "17:58:15", c.text), end), LineAnswer::next_line);
      EXPECT_EQ(scan.state.log_caller_name, c.name) << c.text;
      EXPECT_EQ(t.run.call.user_number, c.user) << c.text;
      EXPECT_EQ(scan.state.log_time, "17:58:15");
      EXPECT_EQ(t.run.call.logon_time, "17:58:15");
    }
  }
}

// Without a number the line has to end in "calling"; "calling home" and "calling." change nothing.
TEST_F(SessionStatistics, LinesThatOnlyMentionCallingAreNoCallerLines) {
  for (const char* text : {"Sample Caller calling home", "Sample Caller calling.",
                           "Sample Caller calling (U#=5) again calling"}) {
    scan.state.log_caller_name = "kept";
    t.run.call.user_number = "kept";
    examine(log_line('+', "17:58:15", text));
    if (std::string(text).find("(U#=") != std::string::npos) {
      EXPECT_EQ(scan.state.log_caller_name, "Sample Caller") << text;  // the numbered rule wins
      // The number is cut by its distance from the end, not at the bracket: "5) again calling" and
      // its line end lose their last two bytes.
      EXPECT_EQ(t.run.call.user_number, "5) again callin") << text;
    } else {
      EXPECT_EQ(scan.state.log_caller_name, "kept") << text;
      EXPECT_EQ(t.run.call.user_number, "kept") << text;
    }
  }
}

TEST_F(SessionStatistics, ExcludedCallerEndsTheWalkWithoutLogonTime) {
  t.run.eligibility.caller_excluded = true;
  struct Case {
    const char* text;
    const char* user;
  } cases[] = {{"Sample Caller calling (U#=23)", "23"}, {"Sample Caller calling", ""}};
  for (const char* end : line_ends) {
    for (const Case& c : cases) {
      t.run.call.logon_time.clear();
      // The walk ends at the caller line itself. The name is emptied and the logon time is not
      // set, but the user number is stored all the same.
      EXPECT_EQ(examine(log_line('+', "17:58:15", c.text), end), LineAnswer::end_resetting_minutes);
      EXPECT_EQ(scan.state.log_caller_name, "");
      EXPECT_EQ(t.run.call.user_number, c.user);
      EXPECT_EQ(t.run.call.logon_time, "");
    }
  }
}

TEST_F(SessionStatistics, SessionEndLineEndsTheWalkResettingTheMinutes) {
  EXPECT_EQ(examine(log_line(':', "18:12:21", "End, v3.03 (0)")),
            LineAnswer::end_resetting_minutes);
  // In a line of the usual shape the marker starts in column 18, after flag, date and time.
  EXPECT_EQ(examine("#  MAX  End, then some", "\r"), LineAnswer::next_line);  // column 3
}

TEST_F(SessionStatistics, SignOffLineGivesAliasCallsMinutesAndLogoffTime) {
  scan.state.log_caller_name = "Sample Caller";
  for (const char* end : line_ends) {
    EXPECT_EQ(
        examine(log_line('+', "18:12:20", "Sample Caller off-line. Calls=57, Len=14, Today=14"),
                end),
        LineAnswer::end_keeping_minutes);
    EXPECT_EQ(t.run.call.alias, "Sample Caller");
    EXPECT_EQ(t.run.call.calls, "57");
    EXPECT_EQ(t.run.call.minutes, "14");
    EXPECT_EQ(t.run.call.logoff_time, "18:12:20");
    EXPECT_EQ(scan.state.log_caller_name, "Sample Caller");
  }
}

TEST_F(SessionStatistics, SignOffLineWithoutLenCutsTheMinutesFromColumn6) {
  // The cut starts as if ", Len=" had been found at position 0: its six bytes lead to column 6,
  // inside the date. It ends before the next comma, the one after Calls=57, so the minutes hold a
  // text and nothing fails.
  examine(log_line('+', "18:12:20", "Sample Caller off-line. Calls=57, Today=14"));
  EXPECT_EQ(t.run.call.minutes, "Mar 18:12:20 MAX  Sample Caller off-line. Calls=57");
  EXPECT_EQ(t.run.call.calls, "57");
}

TEST_F(SessionStatistics, EveryValueOfTheLogEndsAtItsFirstControlByte) {
  // What follows a control byte is lost with it; LF is a line end of its own
  // in an LF log.
  struct Case {
    char control;
    const char* end;
  } cases[] = {{'\x01', "\r"}, {'\x09', "\r"}, {'\x0C', "\r"}, {'\x17', "\r"}, {'\x19', "\r"},
               {'\x1A', "\r"}, {'\x0A', "\r"}, {'\x01', "\n"}, {'\x1A', "\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.control));
    const std::string x(1, c.control);
    // The cut still goes by position and takes "14400", the control byte and the 7; the value then
    // ends at the control byte.
    examine(log_line(':', "17:58:03", "Caller at 14400" + x + "7 bps"), c.end);
    EXPECT_EQ(t.run.call.speed, "14400");
    examine(log_line('+', "17:58:15", "Sample" + x + "Caller calling (U#=23" + x + "4)"), c.end);
    EXPECT_EQ(scan.state.log_caller_name, "Sample");
    EXPECT_EQ(t.run.call.user_number, "23");
    // Written out by hand so that the control byte falls inside the time, columns 10 to 17.
    examine("+ 14 Mar 17:5" + x + ":15 MAX  Sample Caller calling (U#=23)", c.end);
    EXPECT_EQ(scan.state.log_time, "17:5");
    // The logon time has gone through the Format file, so the test asks only that the control byte
    // is gone.
    EXPECT_EQ(t.run.call.logon_time.find(c.control), std::string::npos);
    examine(
        log_line('+', "18:12:2" + x,
                 "Sample" + x + "Caller off-line. Calls=57" + x + "1, Len=14" + x + "2, Today=14"),
        c.end);
    EXPECT_EQ(t.run.call.alias, "Sample");
    EXPECT_EQ(t.run.call.calls, "57");
    EXPECT_EQ(t.run.call.minutes, "14");
    EXPECT_EQ(scan.state.log_time, "18:12:2");
    EXPECT_EQ(t.run.call.logoff_time.find(c.control), std::string::npos);
  }
}

TEST_F(SessionStatistics, SignOffNameInTheExclusionListInAnyCaseEmptiesTheCaller) {
  struct Case {
    std::vector<std::string> list;
    int count;
    const char* alias;
    bool excluded;
  } cases[] = {
      {{"Sysop", "SAMPLE caller"}, 2, "Sample Caller", true},
      {{"Sysop", "SAMPLE caller"}, 1, "Sample Caller", false},  // only exclusion_count entries
      {{"Sample Caller "}, 1, "Sample Caller", false},          // whole texts, no trimming
      // A record read at the list file's end gives the empty text.
      {{"Sysop"}, 1, "", false},
      {{"Sysop"}, 3, "", true},
  };
  for (const Case& c : cases) {
    use_exclusion_list(c.list);
    // Set apart from the list's length, as it says how many records are compared. With 1 the
    // second name is not reached; with 3 the reads go past the single record and give empty texts,
    // which equal an empty alias.
    t.run.settings.exclusion_count = c.count;
    scan.state.log_caller_name = "Sample Caller";
    const std::string text = std::string(c.alias) + " off-line. Calls=57, Len=14, Today=14";
    EXPECT_EQ(examine(log_line('+', "18:12:20", text)), LineAnswer::end_keeping_minutes);
    // Exclusion shows in the caller name of the state; the alias and the answer are the same
    // either way.
    EXPECT_EQ(scan.state.log_caller_name, c.excluded ? "" : "Sample Caller") << c.count;
    EXPECT_EQ(t.run.call.alias, c.alias);
  }
}

TEST_F(SessionStatistics, EveryCutThatCannotBeMadeIsAFailure) {
  // Each line has the marker of its kind but lacks room or a delimiter behind it. "Caller at 123"
  // leaves 37 - 33 - 5 = -1 bytes, and "(U#=" with its line end 1 - 2 = -1. In the last line "
  // bytes)" stands before " (", and it is looked for only after that.
  const std::string cases[] = {
      log_line(':', "17:58:03", "Caller at 123"),  // 37 bytes with the CR
      log_line('+', "17:58:15", "Sample Caller calling (U#="),
      log_line('+', "18:12:20", "Sample Caller off-line. Calls=57"),
      log_line('+', "18:12:20", "Sample Caller off-line. Calls=57, Len=14"),
      log_line('+', "18:06:55", "CPS: 1388 (162304 bytes"),
      log_line('+', "18:06:55", "CPS: 1388 bytes) (162304"),
  };
  for (const std::string& line : cases) {
    EXPECT_EQ(failure_of(line), err::illegal_function_call) << line;
  }
  // Byte counts beyond the 32-bit totals of the call.
  for (const char* count : {"3E9", "1E99"}) {
    scan.state.bytes_downloaded = 0;
    // The transfer line takes the count, exponent included. The failure comes with the download
    // line, which adds it to a 32-bit total: 3E9 is above 2147483647.
    examine(log_line('+', "18:06:55", std::string("CPS: 1 (") + count + " bytes)"));
    EXPECT_EQ(failure_of(log_line('=', "18:06:55", "DL-Z BIG.ZIP")), err::illegal_function_call)
        << count;
  }
}

// The sysop reads which line it was and what it lacks.
TEST_F(SessionStatistics, ACutThatCannotBeMadeNamesTheLineAndWhatItLacks) {
  const std::pair<std::string, std::string> cases[] = {
      {"Caller at 123", "is too short to hold a speed"},
      {"Sample Caller calling (U#=", "is too short to hold a user number"},
      {"Sample Caller off-line. Calls=57", "has no \", \" after \". Calls=\""},
      {"Sample Caller off-line. Calls=57, Len=14", "has no \",\" after \", Len=\""},
      {"CPS: 1388 (162304 bytes", "has no \" bytes)\" after \" (\""},
  };
  for (const auto& [text, lack] : cases) {
    const std::string line = log_line('+', "18:12:20", text);
    try {
      examine(line);
      // A line that is read without a failure would otherwise pass unnoticed.
      ADD_FAILURE() << text << " was read";
    } catch (const RunError& error) {
      // The cause quotes the line without the CR that examine puts behind it.
      EXPECT_EQ(error.cause, "the log line \"" + line + "\" " + lack);
    }
  }
}

// A line with both forms in it still adds 1. Case matters: "msg to" counts after QWK but not after
// Altered.
TEST_F(SessionStatistics, MessageLinesCountOncePerLine) {
  struct Case {
    const char* text;
    int messages;
  } cases[] = {
      {"Msg to Sysop, area 1, #412", 1},    {"QWK msg to All, area 2", 1},
      {"QWK msg to Sysop,  Msg to All", 1}, {"Altered msg to Sysop, area 1, #412", 0},
      {"Msg.area 1 (General)", 0},
  };
  for (const Case& c : cases) {
    t.run.call.messages = 0;
    EXPECT_EQ(examine(log_line('#', "18:01:09", c.text)), LineAnswer::next_line);
    EXPECT_EQ(t.run.call.messages, c.messages) << c.text;
  }
}

TEST_F(SessionStatistics, DownloadsAddTheLastTransferCount) {
  examine(log_line('=', "18:00:00", "DL-Z EARLY.ZIP"));  // before any transfer line
  EXPECT_EQ(scan.state.bytes_downloaded, 0);
  EXPECT_EQ(t.run.call.files_downloaded, 1);
  examine(log_line('+', "18:06:55", "CPS: 1388 (162304 bytes)  Efficiency: 96%"));
  EXPECT_EQ(scan.state.transfer_bytes, 162304);
  examine(log_line('=', "18:06:55", "DL-Z LIST92.ZIP"));
  // A download does not use up the transfer count: both files add 162304 bytes, 324608 together.
  examine(log_line('=', "18:06:56", "DL-Z LIST93.ZIP"));
  EXPECT_EQ(scan.state.bytes_downloaded, 2 * 162304);
  EXPECT_EQ(t.run.call.files_downloaded, 3);
  EXPECT_EQ(t.run.variables.totals.files_downloaded, 3);
  // Blanks among the digits are skipped, so " 1 2" reads as 12.
  examine(log_line('+', "18:07:00", "CPS: 10 ( 1 2 bytes)"));
  EXPECT_EQ(scan.state.transfer_bytes, 12);
}

TEST_F(SessionStatistics, UploadAfterQwkPacketIsThePacketItself) {
  scan.state.transfer_bytes = 1000;
  scan.state.lines_since_qwk = 5;
  examine(log_line('+', "18:08:00", "Upload QWK packet"));
  EXPECT_EQ(scan.state.qwk_upload_pending, 1);
  EXPECT_EQ(scan.state.lines_since_qwk, 0);
  // Set by hand, because it is the walk that counts its reads and this test examines single lines.
  scan.state.lines_since_qwk = 2;
  examine(log_line('=', "18:08:01", "UL-Z SAMPLE.QWK"));
  EXPECT_EQ(scan.state.qwk_upload_pending, 0);
  EXPECT_EQ(scan.state.bytes_uploaded, 0);
  EXPECT_EQ(t.run.call.files_uploaded, 0);
  examine(log_line('=', "18:09:00", "UL-Z NEWFILE.ZIP"));
  EXPECT_EQ(scan.state.bytes_uploaded, 1000);
  EXPECT_EQ(t.run.call.files_uploaded, 1);
  EXPECT_EQ(t.run.variables.totals.files_uploaded, 1);
  // With a count of 1 the upload is left out, although the packet mark is already 0.
  scan.state.lines_since_qwk = 1;  // the first read after a wrap
  examine(log_line('=', "18:09:30", "UL-Z OTHER.ZIP"));
  EXPECT_EQ(t.run.call.files_uploaded, 1);
}

TEST_F(SessionStatistics, FreeDownloadTakesBackTheLastTransfer) {
  examine(log_line('=', "18:11:09", "Free DL: reimbursed 94 Kb"));  // nothing to take back
  EXPECT_EQ(scan.state.reimbursed_bytes, 0);
  EXPECT_EQ(t.run.call.files_downloaded, 0);

  examine(log_line('+', "18:06:55", "CPS: 1388 (162304 bytes)  Efficiency: 96%"));
  examine(log_line('=', "18:06:55", "DL-Z LIST92.ZIP"));
  // The 162304 bytes of the last transfer are taken back, not the 94 Kb the line names.
  examine(log_line('=', "18:11:09", "Free DL: reimbursed 94 Kb"));
  EXPECT_EQ(scan.state.bytes_downloaded, 0);
  EXPECT_EQ(t.run.call.files_downloaded, 0);
  EXPECT_EQ(t.run.variables.totals.files_downloaded, 0);
  EXPECT_EQ(scan.state.reimbursed_bytes, 0);

  // After an upload's transfer the downloads go below zero.
  examine(log_line('+', "18:12:00", "CPS: 900 (1000 bytes)"));
  examine(log_line('=', "18:12:00", "UL-Z NEW.ZIP"));
  examine(log_line('=', "18:12:01", "Free DL: reimbursed 1 Kb"));
  EXPECT_EQ(scan.state.bytes_downloaded, -1000);
  EXPECT_EQ(t.run.call.files_downloaded, -1);
}

TEST_F(SessionStatistics, FreeDownloadTakesTheTransferOffOnce) {
  // Maximus 3.03 writes two free download lines for one free file.
  examine(log_line('+', "18:47:02", "CPS: 1820 (153600 bytes)  Efficiency: 97%"));
  examine(log_line('=', "18:47:02", "DL-Z /var/max/file/list92.zip"));
  examine(log_line('+', "18:48:13", "CPS: 1790 (61440 bytes)  Efficiency: 96%"));
  examine(log_line('=', "18:48:13", "DL-Z /var/max/file/freebie.zip"));
  examine(log_line('=', "18:48:13", "Free DL: reimbursed 0 seconds"));
  examine(log_line('=', "18:48:13", "Free DL: reimbursed 60 Kb"));
  // The two downloads make 2 files and 153600 + 61440 = 215040 bytes. Taking the last transfer off
  // once leaves 1 file and 153600 bytes; twice would leave no file and 92160.
  EXPECT_EQ(t.run.call.files_downloaded, 1);
  EXPECT_EQ(t.run.variables.totals.files_downloaded, 1);
  EXPECT_EQ(scan.state.bytes_downloaded, 153600);
  // The next transfer may be taken off again.
  examine(log_line('+', "18:50:00", "CPS: 1790 (1000 bytes)"));
  examine(log_line('=', "18:50:00", "DL-Z /var/max/file/free2.zip"));
  examine(log_line('=', "18:50:00", "Free DL: reimbursed 1 Kb"));
  EXPECT_EQ(t.run.call.files_downloaded, 1);
  EXPECT_EQ(scan.state.bytes_downloaded, 153600);
}

TEST_F(SessionStatistics, OtherLinesPassWithoutEffect) {
  const CallValues before = t.run.call;
  // Some come close to lines that count: "Msg.area" is not "Msg to", and "Caller dropped" is not
  // "Caller at".
  for (const char* text : {"Msg.area 1 (General)", "File area 3 (Utilities)", "Time limit",
                           "Caller dropped carrier", "Altered msg to Sysop"}) {
    EXPECT_EQ(examine(log_line(':', "18:00:00", text)), LineAnswer::next_line);
  }
  EXPECT_EQ(t.run.call.messages, before.messages);
  EXPECT_EQ(t.run.call.files_downloaded, before.files_downloaded);
  EXPECT_EQ(t.run.call.speed, before.speed);
  EXPECT_EQ(scan.state.log_caller_name, "");
}

// Bytes are divided by 1024 and rounded down: 213504 / 1024 = 208.5 gives 208, and 100 + 208 =
// 308. For -1000 the floor is -1, so a total of 5 falls to 4. The minutes are read from text, an
// empty one as 0 and "2.9" as 2, which makes 30 + 2 = 32.
TEST_F(SessionStatistics, RecordSessionAddsTheCallWithFloorsInSinglePrecision) {
  struct Case {
    std::int32_t dlo, ulo;
    const char* minutes;
    // A single holds 24 significant bits. 16777216 is 2 to the 24th, so adding 1 rounds back to
    // the same value; a total kept in a wider type would show 16777217.
    float tdl_before;
    float tdl, tul, ton;
    std::int32_t dlo_kb, ulo_kb;
  } cases[] = {
      {213504, 30720, "14", 100, 308, 35, 44, 208, 30},
      {1023, 0, "", 0, 0, 5, 30, 0, 0},                   // under a kilobyte; no minutes
      {-1000, 0, "0", 5, 4, 5, 30, -1, 0},                // floors go towards minus infinity
      {1024, 0, "2.9", 16777216, 16777216, 5, 32, 1, 0},  // the total stays a single
  };
  for (const Case& c : cases) {
    // Fresh totals for each case, since record_session adds to what is there.
    t.run.variables.totals = DailyTotals{};
    t.run.variables.totals.kilobytes_downloaded = c.tdl_before;
    t.run.variables.totals.kilobytes_uploaded = 5;
    t.run.variables.totals.messages = 7;
    t.run.variables.totals.minutes = 30;
    scan.state.bytes_downloaded = c.dlo;
    scan.state.bytes_uploaded = c.ulo;
    t.run.call.messages = 2;
    t.run.call.minutes = c.minutes;
    // An older date, to see it replaced. No log line is examined here, so the new date does not
    // come from the log.
    t.run.variables.last_run_date = "03-13-1994";
    record_session(scan);
    EXPECT_EQ(t.run.variables.last_run_date, "03-14-1994");
    EXPECT_EQ(t.run.variables.totals.kilobytes_downloaded, c.tdl) << c.dlo;
    EXPECT_EQ(t.run.variables.totals.kilobytes_uploaded, c.tul) << c.dlo;
    EXPECT_EQ(t.run.variables.totals.minutes, c.ton) << c.dlo;
    EXPECT_EQ(t.run.variables.totals.messages, 9);
    // Stored, not added up: these fields are not cleared between cases, yet hold the kilobytes of
    // this case alone.
    EXPECT_EQ(t.run.call.kilobytes_downloaded, c.dlo_kb) << c.dlo;
    EXPECT_EQ(t.run.call.kilobytes_uploaded, c.ulo_kb) << c.dlo;
  }
}

}  // namespace
}  // namespace kestrin
