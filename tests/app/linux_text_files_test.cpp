// Text files as a Linux sysop writes them, whole runs in-process: LF line
// ends from an ordinary editor or from echo, templates in UTF-8, and a FIFO
// or a device in the place of a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/deadline.h"
#include "support/fixtures.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Each pass drops the CR of the first CRLF pair and searches again from the start, so "a\r\nb"
// becomes "a\nb" and even "\r\r\n" ends as a bare LF. A CR with no LF after it stays.
std::string lf_only(std::string bytes) {
  for (size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
  return bytes;
}

// The demo installation after its two calls of one day, as demo/run.sh
// makes them; `to_lf` first turns every text file it reads into LF lines.
struct DemoDay {
  // Exit statuses of the two runs; -1 stands until a run has given one.
  int first = -1, second = -1;
  std::string bulletin, data;
};

// Works in a fresh copy of the demo, so the two variants share no state. The caller's record
// lastus01.bbs is left out of the conversion: its fields sit at fixed offsets, and a dropped byte
// would shift those behind it.
DemoDay run_demo(bool to_lf) {
  testing::TestRun t;
  testing::copy_directory(std::string(KESTRIN_SOURCE_DIR) + "/demo", t.dir.path());
  if (to_lf) {
    // The second call's log piece is converted too, since it is joined to max.log later and would
    // otherwise bring CRLF lines back into the LF variant.
    for (const char* name : {"kestrin.cfg", "daily.scr", "daily.for", "weekend.scr",
                             "weekend.for", "max.log", "second-call/session.log"}) {
      t.dir.write(name, lf_only(t.dir.read(name)));
    }
  }
  DemoDay day;
  // The first run must come before the log grows and the caller's record is replaced, or it would
  // not see the first call as the latest.
  day.first = testing::run_board(t);
  t.dir.write("max.log", t.dir.read("max.log") + t.dir.read("second-call/session.log"));
  // Without overwrite_existing, copy_file reports an error when the first call's record is still
  // there.
  fs::copy_file(t.dir.file("second-call/lastus01.bbs"), t.dir.file("lastus01.bbs"),
                fs::copy_options::overwrite_existing);
  day.second = testing::run_board(t);
  day.bulletin = t.dir.read("callers.mec");
  day.data = t.dir.read("kestrin.dat");
  return day;
}

// The CRLF demo is the yardstick, so its runs are asserted first: comparing with a failed run
// would prove nothing.
TEST(LinuxTextFiles, DemoWithLfLineEndsGivesTheBulletinOfTheCrLfDemo) {
  const DemoDay crlf = run_demo(false);
  ASSERT_EQ(crlf.first, 0);
  ASSERT_EQ(crlf.second, 0);
  const DemoDay lf = run_demo(true);
  EXPECT_EQ(lf.first, 0);
  EXPECT_EQ(lf.second, 0);
  EXPECT_EQ(lf.bulletin, crlf.bulletin);
  EXPECT_EQ(testing::ten_records(lf.data), testing::ten_records(crlf.data));
  // Two bulletins that were both empty would also be equal; a caller's name shows that there was
  // something to compare.
  EXPECT_NE(crlf.bulletin.find("Jane Doe"), std::string::npos) << crlf.bulletin;
}

// The line ends in LF alone while the rest of the file is left as it was, so the two kinds of line
// end may stand in one configuration.
TEST(LinuxTextFiles, ExLineAppendedWithEchoExcludesTheCaller) {
  testing::TestRun t;
  testing::copy_fixture("board", t.dir);
  // echo '-EXSample Caller' >> kestrin.cfg
  t.dir.write("kestrin.cfg", t.dir.read("kestrin.cfg") + "-EXSample Caller\n");
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::no_caller);
  const std::string bulletin = t.dir.read("callers.mec");
  EXPECT_EQ(bulletin.find("Sample Caller"), std::string::npos) << "the day started, nobody listed";
  // The day's total shows that a bulletin was really written, so the name is not absent merely
  // because the file is empty.
  EXPECT_NE(bulletin.find("Today    0 min"), std::string::npos) << bulletin;
}

// A veto is a normal end, exit status 0, told apart from a listed call only by the status line.
TEST(LinuxTextFiles, ControlFileWrittenWithPrintfVetoes) {
  testing::TestRun t;
  testing::copy_fixture("board", t.dir);
  // printf '2400\n1\n' > kestrin.ctl
  t.dir.write("kestrin.ctl", "2400\n1\n");
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::vetoed);
  EXPECT_EQ(testing::file_line(t.console), "KESTRIN.CTL");
  EXPECT_TRUE(t.dir.exists("kestrin.ctl")) << "a veto leaves the control file";
}

// The test installation's Screen file with a header of double lines and a
// city padded with single lines, written in `line` and `double_line`.
std::string screen_drawn_with(const std::string& line, const std::string& double_line) {
  // If the fixture no longer holds a text searched for here, find gives npos and replace throws,
  // so the test fails instead of running with an unchanged screen.
  std::string screen = testing::fixture_file("board", "day.scr");
  const std::string header = "[white]#   Name";
  screen.replace(screen.find(header), header.size(), "[white]" + double_line + "   Name");
  screen.replace(screen.find("[CTY10011]"), 10, "[CTY10015][=" + line + "=]");
  return screen;
}

// U+2500 and U+2550 in UTF-8, three bytes each; code page 437 has them as the single bytes C4 and
// CD.
const std::string box_single = "\xe2\x94\x80", box_double = "\xe2\x95\x90";

TEST(LinuxTextFiles, Utf8ScreenFileGivesTheCodePage437BytesInTheBulletin) {
  std::string bulletins[2];
  // Pass 0 writes the code page 437 bytes and pass 1 the UTF-8 ones, each on its own board, so the
  // index tells which bulletin is which.
  for (int utf8 = 0; utf8 <= 1; ++utf8) {
    testing::TestRun t;
    testing::copy_fixture("board", t.dir);
    t.dir.write("day.scr", utf8 ? screen_drawn_with(box_single, box_double)
                                : screen_drawn_with("\xc4", "\xcd"));
    EXPECT_EQ(testing::run_board(t), 0);
    bulletins[utf8] = t.dir.read("callers.mec");
  }
  EXPECT_EQ(bulletins[1], bulletins[0]);
  // Equality alone would hold if both runs went wrong alike, so the bytes are checked too.
  // Springfield has 11 letters and the city field is widened to 15, which leaves four places for
  // the single line.
  EXPECT_NE(bulletins[1].find("[white]\xcd   Name"), std::string::npos) << bulletins[1];
  EXPECT_NE(bulletins[1].find("Springfield\xc4\xc4\xc4\xc4"), std::string::npos);
}

// The same letter goes two ways: as text it becomes the one byte 84 in the bulletin, while in the
// SC value it must stay C3 A4, or the files of that name on the disk would not be found.
TEST(LinuxTextFiles, Utf8ConfigurationAndFormatFileReadAsCodePage437WithNamesAsOnDisk) {
  testing::TestRun t;
  testing::copy_fixture("board", t.dir);
  std::string config = t.dir.read("kestrin.cfg");
  config.replace(config.find("-BBTest Board"), 13, "-BBK\xc3\xa4se Board");
  config.replace(config.find("-SCday"), 6, "-SCt\xc3\xa4glich");
  t.dir.write("kestrin.cfg", config);
  std::string format = t.dir.read("day.for");
  format.replace(format.find("Mar %1 %4"), 9, "M\xc3\xa4rz %1 %4");
  t.dir.write("t\xc3\xa4glich.for", format);
  t.dir.write("t\xc3\xa4glich.scr", t.dir.read("day.scr"));
  EXPECT_EQ(testing::run_board(t), 0) << testing::status_line(t.console);
  const std::string bulletin = t.dir.read("callers.mec");
  // day.for still says "Mar", so the changed month proves that the Format file with the non-ASCII
  // name was the one read.
  EXPECT_NE(bulletin.find("Callers of M\x84rz 14 1994 on K\x84se Board  "), std::string::npos)
      << bulletin;
}

// The bulletin goes to callers in code page 437: a character it lacks
// stops the run before anything is changed.
TEST(LinuxTextFiles, Utf8TemplateWithACharacterCodePage437LacksStops) {
  // Each replaced text stands on the sixth line of its file, and the message names that line and
  // the code point: E2 86 92 is U+2192. Lines added above it in a fixture change the expected
  // message.
  const struct {
    const char* file;
    const char* line;  // replaced in it
    const char* with;
    const char* message;
  } cases[] = {
      {"day.scr", "[white]#", "[white]\xe2\x86\x92",
       "Line 6 holds a character that code page 437 lacks (U+2192)."},
      {"kestrin.cfg", "-BBTest Board", "-BB\xf0\x9f\x98\x80 Board",
       "Line 6 holds a character that code page 437 lacks (U+1F600)."},
      {"day.for", "Mar %1 %4", "Mar %1 %4 \xe2\x80\x94",
       "Line 6 holds a character that code page 437 lacks (U+2014)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    testing::TestRun t;
    ASSERT_TRUE(testing::prepare_board(t, testing::BoardState::same_day));
    std::string bytes = t.dir.read(c.file);
    bytes.replace(bytes.find(c.line), std::string(c.line).size(), c.with);
    t.dir.write(c.file, bytes);
    // Taken before the run; the board already has a bulletin and a data file, so a run that
    // stopped too late would show as a difference.
    const std::string bulletin = t.dir.read("callers.mec"), data = t.dir.read("kestrin.dat");
    EXPECT_EQ(testing::run_board(t), 1);
    EXPECT_EQ(testing::status_line(t.console), c.message);
    EXPECT_EQ(testing::file_line(t.console), upper_case(c.file));
    EXPECT_EQ(t.dir.read("callers.mec"), bulletin);
    EXPECT_EQ(t.dir.read("kestrin.dat"), data);
  }
}

struct SpecialCase {
  const char* file;  // replaced by a FIFO, or by a link to /dev/zero
  bool device;
  const char* message;
  const char* file_line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SpecialCase; failures then show the file name instead of raw bytes.
void PrintTo(const SpecialCase& c, std::ostream* out) { *out << c.file; }

// Every file the run reads, and the control file, in a board with a bulletin
// of the day. The Format file falls back to kestrin.for, which is missing.
const SpecialCase special_cases[] = {
    {"kestrin.cfg", false, msg::config_missing, "KESTRIN.CFG"},
    {"kestrin.cfg", true, msg::config_missing, "KESTRIN.CFG"},
    {"kestrin.dat", false, msg::bad_data_file, "KESTRIN.DAT"},
    {"day.scr", false, msg::screen_missing, "DAY.SCR"},
    {"day.scr", true, msg::screen_missing, "DAY.SCR"},
    {"lastus01.bbs", false, msg::last_user_unreadable, "LASTUS01.BBS"},
    {"kestrin.ctl", false, msg::control_not_regular, "KESTRIN.CTL"},
    {"kestrin.ctl", true, msg::control_not_regular, "KESTRIN.CTL"},
    {"callers.mec", false, msg::cannot_create_output, "CALLERS.MEC"},
    {"day.for", false, msg::bad_format_file, "DAY.FOR"},
    {"max.log", false, msg::log_missing, "MAX.LOG"},
    {"max.log", true, msg::log_missing, "MAX.LOG"},
};

class SpecialFiles : public ::testing::TestWithParam<SpecialCase> {};

// Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never reaches an
// end, so a run that reads either like a plain file would hang. Hence the deadline.
TEST_P(SpecialFiles, EndTheRunAtOnceWithTheFilesSentence) {
  const SpecialCase& c = GetParam();
  testing::TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, testing::BoardState::same_day));
  // The name has to be free, as symlink and mkfifo both fail on an existing one.
  const std::string path = t.dir.file(c.file);
  ::unlink(path.c_str());
  ASSERT_EQ(c.device ? ::symlink("/dev/zero", path.c_str()) : ::mkfifo(path.c_str(), 0666), 0);
  // The callback hands back one string, so exit status, status line and file line are joined by
  // line ends and compared together below.
  const testing::DeadlineResult result = testing::run_with_deadline(20, [&] {
    const int status = testing::run_board(t);
    return std::to_string(status) + "\n" + testing::status_line(t.console) + "\n" +
           testing::file_line(t.console);
  });
  // Asserted first, because a run that did not end has no report worth comparing.
  ASSERT_TRUE(result.ended) << "the run waited on " << c.file;
  EXPECT_EQ(result.report, std::string("1\n") + c.message + "\n" + c.file_line);
}

INSTANTIATE_TEST_SUITE_P(LinuxTextFiles, SpecialFiles, ::testing::ValuesIn(special_cases),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, and must be
                           // unique: kestrin.cfg comes twice, so the suffix gives
                           // kestrin_cfg_AsFifo and kestrin_cfg_AsDevice.
                           std::string name = info.param.file;
                           for (char& ch : name) ch = ch == '.' ? '_' : ch;
                           return name + (info.param.device ? "_AsDevice" : "_AsFifo");
                         });

}  // namespace
}  // namespace kestrin
