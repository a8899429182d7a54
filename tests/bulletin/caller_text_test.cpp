// What callers type reaches the bulletin as text, never as MECCA: a token
// in a city or in the name of the log's sign-off line is written with its
// bracket doubled, and the field keeps its width on the screen. No control
// byte of the Maximus files reaches it, and a name that fills its field is
// listed whole; an entry once written stays as it is on the next runs.
#include <gtest/gtest.h>

#include <vector>

#include "support/board_runs.h"
#include "support/fixtures.h"
#include "support/maximus_log.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::Lines;
using testing::log_of;

TEST(CallerText, MeccaTokensFromCallersStayLiteralInTheBulletin) {
  testing::TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, testing::BoardState::fresh));
  t.dir.write("lastus01.bbs", "Sample Caller" + std::string(23, '\0') + "[copy /etc/passwd]" +
                                  std::string(39, '\0'));
  std::string log = testing::fixture_file("board", "max.log");
  const std::string name = "Sample Caller off-line.";
  log.replace(log.find(name), name.size(), "[xtern_run]del *.* off-line.");
  t.dir.write("max.log", log);
  // The whole values in wide fields, and cut by narrow ones.
  t.dir.write("day.scr",
              testing::crlf_lines({"TOP", "1", "2", "1", "Callers", "[ALS10020]|[CTY10020]|",
                                   "[ALS10008]|[CTY10011]|", "End"}));

  ASSERT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(t.dir.read("callers.mec"),
            testing::crlf_lines({"Callers", "[[xtern_run]del *.*  |[[copy /etc/passwd]  |",
                                 "[[xtern_r|[[copy /etc/|", "End"}));
}

const char* const line_ends[] = {"\r\n", "\n"};

// The lines of the bulletin, without their CR LF.
std::vector<std::string> bulletin_lines(const testing::TestRun& t) {
  const std::string bytes = t.dir.read("callers.mec");
  std::vector<std::string> lines;
  for (size_t from = 0; from < bytes.size();) {
    const size_t end = bytes.find("\r\n", from);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

// The board's log with one more session after what it holds, and the last
// user file naming its caller, as Maximus writes it at the logon.
void add_session(const testing::TestRun& t, const Lines& session, const char* line_end,
                 const std::string& caller = "Sample Caller") {
  t.dir.write("max.log", t.dir.read("max.log") + log_of(session, line_end));
  t.dir.write("lastus01.bbs", (caller + std::string(93, '\0')).substr(0, 93));
}

const Lines sample_session = {
    "+ 14 Mar 18:30:01 MAX  Begin, v3.03 (task=1)",
    ": 14 Mar 18:30:01 MAX  Caller at 2400 bps",
    "+ 14 Mar 18:30:15 MAX  Sample Caller calling (U#=23)",
    "+ 14 Mar 18:40:20 MAX  Sample Caller off-line. Calls=58, Len=10, Today=24",
    ": 14 Mar 18:40:21 MAX  End, v3.03 (0)",
    "",
};

TEST(CallerText, ThirtyFiveCharacterNameIsListedWholeAndStaysSo) {
  // As a real Maximus 3.03 session of a new caller wrote it: the sign-off
  // line is 92 characters.
  const std::string name = "Maximiliana Konstantinopoulou-Bergh";
  ASSERT_EQ(name.size(), 35u);
  const Lines session = {
      "+ 22 Dec 18:17:02 MAX  Begin, v3.03 (task=1)",
      ": 22 Dec 18:17:02 MAX  Caller at 14400 bps",
      "+ 22 Dec 18:17:30 MAX  " + name + " calling",
      "+ 22 Dec 18:19:40 MAX  " + name + " off-line. Calls=1, Len=2, Today=2",
      ": 22 Dec 18:19:41 MAX  End, v3.03 (0)",
      "",
  };
  const std::string entry = name + "|" + name + "|1  |2  |6:19pm |";
  for (const char* end : line_ends) {
    SCOPED_TRACE(end[0] == '\n' ? "LF log" : "CR LF log");
    testing::TestRun t;
    ASSERT_TRUE(testing::prepare_board(t, testing::BoardState::fresh));
    // Maximus ends the name with byte 0 in the field's last byte.
    t.dir.write("lastus01.bbs", name + std::string(1, '\0') + "Bergen" + std::string(51, '\0'));
    t.dir.write("max.log", log_of(session, end));
    t.dir.write("day.scr", testing::crlf_lines({"TOP", "1", "1", "1", "Callers",
                                                "[NME10035]|[ALS10035]|[CAL10003]|[MNS10003]|"
                                                "[LOF10007]|",
                                                "End"}));
    ASSERT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(bulletin_lines(t), (std::vector<std::string>{"Callers", entry, "End"}));

    add_session(t, sample_session, end);
    ASSERT_EQ(testing::run_board(t), 0);
    const std::vector<std::string> lines = bulletin_lines(t);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], entry);
  }
}

TEST(CallerText, NoControlByteOfTheLogReachesTheBulletinAndEveryEntryIsKept) {
  struct Case {
    char control;
    const char* end;
  } cases[] = {{'\x01', "\r\n"}, {'\x09', "\r\n"}, {'\x0C', "\r\n"}, {'\x17', "\r\n"},
               {'\x19', "\r\n"}, {'\x1A', "\r\n"}, {'\x0A', "\r\n"}, {'\x01', "\n"},
               {'\x09', "\n"},   {'\x0C', "\n"},   {'\x17', "\n"},   {'\x19', "\n"},
               {'\x1A', "\n"},   {'\x7F', "\r\n"}, {'\x7F', "\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.control) + (c.end[0] == '\n' ? ", LF" : ", CR LF"));
    const std::string x(1, c.control);
    const Lines session = {
        "+ 14 Mar 18:20:01 MAX  Begin, v3.03 (task=1)",
        ": 14 Mar 18:20:01 MAX  Caller at 9600" + x + "0 bps",
        "+ 14 Mar 18:20:15 MAX  Odd" + x + "Caller calling (U#=31" + x + "7)",
        "+ 14 Mar 18:2" + x + ":40 MAX  Odd" + x + "Caller off-line. Calls=4" + x + "2, Len=3" + x +
            "1, Today=3",
        ": 14 Mar 18:25:41 MAX  End, v3.03 (0)",
        "",
    };
    testing::TestRun t;
    ASSERT_TRUE(testing::prepare_board(t, testing::BoardState::fresh));
    t.dir.write("max.log", log_of(sample_session, c.end));
    t.dir.write("day.scr",
                testing::crlf_lines({"TOP", "1", "1", "1", "Callers",
                                     "[ALS10013]|[CAL10003]|[MNS10003]|[USR10003]|[SPD10006]|"
                                     "[LON10007]|[LOF10007]|",
                                     "End"}));
    ASSERT_EQ(testing::run_board(t), 0);
    add_session(t, session, c.end, "Odd" + x + "Caller");
    ASSERT_EQ(testing::run_board(t), 0);
    const std::vector<std::string> two = bulletin_lines(t);
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[1], "Odd          |4  |3  |31 |9600  |6:20pm |6:2pm  |");

    add_session(t, sample_session, c.end);
    ASSERT_EQ(testing::run_board(t), 0);
    const std::vector<std::string> three = bulletin_lines(t);
    EXPECT_EQ(three.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(three.begin() + 2, three.end()),
              std::vector<std::string>(two.begin() + 1, two.end()));
    const std::string bytes = t.dir.read("callers.mec");
    for (size_t i = 0; i < bytes.size(); ++i) {
      const bool line_end = bytes.compare(i, 2, "\r\n") == 0;
      if (line_end) ++i;
      const auto byte = static_cast<unsigned char>(bytes[i]);
      EXPECT_TRUE(line_end || (byte >= 32 && byte != 127)) << "at " << i;
    }
  }
}

}  // namespace
}  // namespace kestrin
