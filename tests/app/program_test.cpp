// The built program end to end: transcript and exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::crlf_lines;
using testing::ProgramRun;
using testing::ScratchDir;

// The frame outside a UTF-8 locale.
const std::string frame_top = "+" + std::string(78, '-') + "+";
// Copied while the file's constants are initialised, which goes in order of definition, so it must
// stay below frame_top.
const std::string frame_bottom = frame_top;

// Cuts at each line feed and keeps neither the feed nor any text after the last one: "a\nb\n"
// gives "a" and "b" and ends with start at 4, the size. An unfinished last row would be lost, so
// it is reported as a failure. An empty transcript passes that check and gives no lines, so
// callers assert the count before they index.
std::vector<std::string> lines_of(const std::string& transcript) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf; (lf = transcript.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(transcript.substr(start, lf - start));
  }
  EXPECT_EQ(start, transcript.size()) << "the transcript must end in a line feed";
  return lines;
}

// Columns 11 and on of a panel row, without the frame.
std::string panel_text(const std::string& row) { return testing::panel_text(row, 1); }

TEST(Program, HelpTextTranscriptAndStatus0) {
  ScratchDir dir;
  const auto result = run_program_binary(ProgramRun{dir.path(), {"/?"}, {"LANG=C", "LC_ALL=C"}, ""});
  EXPECT_EQ(result.status, 0);
  const auto lines = lines_of(result.transcript);
  // An assertion, since the rows up to index 23 are read below and a shorter transcript would be
  // indexed past its end.
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], frame_top);
  // Just the 16 characters up to the dash and its blank are compared; the rest of the title row is
  // left open.
  EXPECT_EQ(lines[1].substr(0, 16), "| KESTRIN 1.0 - ");
  EXPECT_EQ(panel_text(lines[2]), "Help screen.");
  // 7 characters, 72 blanks and the closing bar make 80 columns, the width of the frame: the file
  // line is there but empty.
  EXPECT_EQ(lines[3], "| FILE:" + std::string(72, ' ') + "|");
  EXPECT_EQ(lines[4], frame_bottom);
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "Syntax: kestrin [-NODE n] [-RESET | -CHECK | -NEWDAY] [configfile]");
  EXPECT_EQ(lines[13], "                       reset.");
  EXPECT_EQ(lines[14], "        Use '-CHECK' to try the setup on the last call:");
  EXPECT_EQ(lines[23], "             2  an unknown option or a malformed -NODE");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the help text touches no file";
}

TEST(Program, MissingConfigurationFileIsNamedInCapitals) {
  ScratchDir dir;
  // The name goes in lower case with a drive and backslashes. The panel shows it in capitals as
  // typed, while the cause below shows the path that was tried, with slashes and no drive.
  const auto result =
      run_program_binary(ProgramRun{dir.path(), {"-reset", "c:\\bbs\\my.cfg"}, {"LC_ALL=C"}, ""});
  EXPECT_EQ(result.status, 1);
  const auto lines = lines_of(result.transcript);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(panel_text(lines[2]), "Can't find configuration file.");
  EXPECT_EQ(panel_text(lines[3]), "C:\\BBS\\MY.CFG");
  EXPECT_EQ(lines[5], "open /BBS/MY.CFG: the directory /BBS does not exist (error 76)");
}

TEST(Program, AFileNameTooLongForTheFileLineKeepsItsEnd) {
  ScratchDir dir;
  // 15 + 60 + 23 = 98 characters, more than the 69 that fit from column 11 to the frame. Three
  // dots and the last 66 characters fill those 69: 43 of the d's and the 23 of the ending.
  const std::string name = "/no/such/place/" + std::string(60, 'd') + "/board/kestrin-node.cfg";
  const auto result = run_program_binary(ProgramRun{dir.path(), {name}, {"LC_ALL=C"}, ""});
  EXPECT_EQ(result.status, 1);
  const auto lines = lines_of(result.transcript);
  // The cause takes two rows of the screen and one line of the record.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(panel_text(lines[2]), "Can't find configuration file.");
  // 66 characters of its end fill the line with the three dots.
  EXPECT_EQ(panel_text(lines[3]), "..." + std::string(43, 'D') + "/BOARD/KESTRIN-NODE.CFG");
  // The cut name must not push the frame's right edge off the row.
  EXPECT_EQ(lines[3].back(), '|');
  EXPECT_EQ(lines[5], "open /NO/SUCH/PLACE/" + std::string(60, 'D') +
                          "/BOARD/KESTRIN-NODE.CFG: the directory /NO does not exist (error 76)");
}

TEST(Program, UnicodeLocaleDrawsTheFrameInBoxDrawingCharacters) {
  ScratchDir dir;
  const auto result = run_program_binary(ProgramRun{dir.path(), {"?"}, {"LC_ALL=C.UTF-8"}, ""});
  const auto lines = lines_of(result.transcript);
  ASSERT_FALSE(lines.empty());
  // A box-drawing character takes three bytes in UTF-8, so the row is built as a string of 80
  // characters in 240 bytes and compared byte for byte.
  std::string top = "\u250C";
  for (int i = 0; i < 78; ++i) top += "\u2500";
  top += "\u2510";
  EXPECT_EQ(lines[0], top);
}

TEST(Program, TooFewStatementsStopsAtTheCountCheck) {
  ScratchDir dir;
  testing::copy_fixture("board", dir);
  // Without LG and EX the configuration holds ten statements.
  std::string config = dir.read("kestrin.cfg");
  // The line end is erased with the statement, so no blank line stays behind. If the fixture lost
  // one of these keys, find would give npos and erase would throw, so the test cannot pass on an
  // unchanged configuration.
  for (const std::string key : {"-LGmax.log\r\n", "-EXSysop\r\n"}) config.erase(config.find(key), key.size());
  dir.write("kestrin.cfg", config);
  const auto result = run_program_binary(ProgramRun{dir.path(), {}, {"LC_ALL=C"}, ""});
  EXPECT_EQ(result.status, 1);
  const auto lines = lines_of(result.transcript);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(panel_text(lines[2]),
            "The configuration file does not have the right amount of statements.");
  EXPECT_EQ(panel_text(lines[3]), "KESTRIN.CFG");
}

// Several calls on successive days through the built program, with the date
// pinned: the bulletin, the data file and the transcript byte for byte.
class SeveralCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp returns at once and keeps the test body from running, so nothing is copied.
    if (!testing::have_faketime()) GTEST_SKIP() << "needs faketime (apt-get install faketime)";
    testing::copy_fixture("board", dir);
  }

  // A caller logs off: Maximus appends the session and names the caller in
  // the last user file; then the program runs at `when`.
  std::vector<std::string> call(const std::string& when, const std::string& session,
                                const std::string& name, const std::string& city) {
    // The unnamed stream closes at the end of this statement, so the session is in the log before
    // the program starts. An empty session adds nothing: the log stays as the last call left it.
    std::ofstream(dir.file("max.log"), std::ios::binary | std::ios::app) << session;
    std::string record = name;
    // Zero bytes pad the name to 36 so that the city starts at offset 36; the second resize brings
    // the record to 93 bytes. A longer name or city would be cut without notice.
    record.resize(36, '\0');
    record += city;
    record.resize(93, '\0');
    dir.write("lastus01.bbs", record);
    const auto result = run_program_binary(ProgramRun{dir.path(), {}, {"LC_ALL=C"}, when});
    EXPECT_EQ(result.status, 0) << result.transcript;
    return lines_of(result.transcript);
  }

  // The duration can be compared exactly because the clock is pinned. A wrong count of lines
  // leaves just this helper; the calling test goes on.
  void expect_completed(const std::vector<std::string>& transcript) {
    ASSERT_EQ(transcript.size(), 6u);
    EXPECT_EQ(panel_text(transcript[2]), "Job completed in 0 seconds.");
    EXPECT_EQ(panel_text(transcript[3]), "CALLERS.MEC");
    EXPECT_EQ(transcript[5], "compiled callers.mec");
  }

  std::vector<std::string> data_file() {
    return testing::record_texts(dir.read("kestrin.dat"));
  }

  // One directory serves all calls of a test, so each run finds the log, bulletin and data file
  // the one before it left.
  ScratchDir dir;
};

// Len=11 brings the day from 14 to 25 minutes, and the 40960 bytes uploaded appear as 40 in the
// sixth record. The downloads stay at 158K.
const std::string second_session = crlf_lines({
    "+ 14 Mar 19:20:00 MAX  Begin, v3.03 (task=1)",
    ": 14 Mar 19:20:00 MAX  Caller at 28800 bps",
    "+ 14 Mar 19:20:12 MAX  Second Caller calling (U#=7)",
    "+ 14 Mar 19:25:40 MAX  CPS: 2011 (40960 bytes)  Efficiency: 95%",
    "= 14 Mar 19:25:40 MAX  UL-Z C:\\MAX\\FILE\\UPLOAD\\NEWS.ZIP",
    "+ 14 Mar 19:31:05 MAX  Second Caller off-line. Calls=3, Len=11, Today=11",
    ": 14 Mar 19:31:06 MAX  End, v3.03 (0)",
    "",
});

// No transfer lines, so the new day's downloads and files are 0.
const std::string next_day_session = crlf_lines({
    "+ 15 Mar 10:00:00 MAX  Begin, v3.03 (task=1)",
    ": 15 Mar 10:00:00 MAX  Caller at 9600 bps",
    "+ 15 Mar 10:00:09 MAX  Third Caller calling (U#=9)",
    "+ 15 Mar 10:04:50 MAX  Third Caller off-line. Calls=1, Len=5, Today=5",
    ": 15 Mar 10:04:51 MAX  End, v3.03 (0)",
    "",
});

const std::string header_of_14_march = crlf_lines({
    "[cls][yellow]Callers of Mar 14 1994  on Test Board  ",
    "[white]#   Name         City       On      Off     Min  Down",
});

TEST_F(SeveralCalls, TwoCallsOneDayThenANewDay) {
  expect_completed(call("1994-03-14 18:12:30", "", "Sample Caller", "Springfield"));
  // Kept apart because the second run must leave this line unchanged below the newer entry.
  const std::string first_entry = "1   Sample CallerSpringfield5:58pm  6:12pm  14    158\r\n";
  EXPECT_EQ(dir.read("callers.mec"),
            header_of_14_march + first_entry +
                crlf_lines({"[yellow]Today   14 min,   158K down,   1 files"}));
  EXPECT_EQ(dir.read("callers.bbs"), dir.read("callers.mec"));
  EXPECT_EQ(data_file(), (std::vector<std::string>{"03-14-1994", "day.scr", " 1", " 1", " 158",
                                                   " 0", " 1", " 0", " 1", " 14"}));

  expect_completed(call("1994-03-14 19:31:30", second_session, "Second Caller", "Paris [FR]"));
  // Newest first; the caller's "[" is written "[[" so that MECCA shows it.
  EXPECT_EQ(dir.read("callers.mec"),
            header_of_14_march +
                "2   Second CallerParis [[FR] 7:20pm  7:31pm  11      0\r\n" + first_entry +
                crlf_lines({"[yellow]Today   25 min,   158K down,   1 files"}));
  EXPECT_EQ(data_file(), (std::vector<std::string>{"03-14-1994", "day.scr", " 1", " 1", " 158",
                                                   " 40", " 1", " 1", " 1", " 25"}));

  // The date change starts a new bulletin: numbering is back at 1 and the 25 minutes give way to
  // 5.
  expect_completed(call("1994-03-15 10:05:00", next_day_session, "Third Caller", "Oslo"));
  EXPECT_EQ(dir.read("callers.mec"),
            crlf_lines({
                "[cls][yellow]Callers of Mar 15 1994  on Test Board  ",
                "[white]#   Name         City       On      Off     Min  Down",
                "1   Third Caller Oslo       10:00am 10:04am 5       0",
                "[yellow]Today    5 min,     0K down,   0 files",
            }));
  // Leading blanks count in the comparison: the third and fourth records have none here, unlike on
  // the day before.
  EXPECT_EQ(data_file(), (std::vector<std::string>{"03-15-1994", "day.scr", "1", "1", " 0", " 0",
                                                   " 0", " 0", " 0", " 5"}));
  // Looked for once, after the third run.
  for (const char* gone : {"scr.(x)", "for.(x)", "exc.(x)", "callers2.mec", "kestrin.ctl",
                           "kestrin.dat.new", "kestrin.lck"}) {
    EXPECT_FALSE(dir.exists(gone)) << gone;
  }
}

}  // namespace
}  // namespace kestrin
