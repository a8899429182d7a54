// Text files as a Linux sysop writes them, whole runs in-process: LF line
// ends from an ordinary editor or from echo, and a FIFO or a device in the
// place of a file.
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

std::string lf_only(std::string bytes) {
  for (size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
  return bytes;
}

// The demo installation after its two calls of one day, as demo/run.sh
// makes them; `to_lf` first turns every text file it reads into LF lines.
struct DemoDay {
  int first = -1, second = -1;
  std::string bulletin, data;
};

DemoDay run_demo(bool to_lf) {
  testing::TestRun t;
  testing::copy_directory(std::string(KESTRIN_SOURCE_DIR) + "/demo", t.dir.path());
  if (to_lf) {
    for (const char* name : {"kestrin.cfg", "daily.scr", "daily.for", "weekend.scr",
                             "weekend.for", "max.log", "second-call/session.log"}) {
      t.dir.write(name, lf_only(t.dir.read(name)));
    }
  }
  DemoDay day;
  day.first = testing::run_board(t);
  t.dir.write("max.log", t.dir.read("max.log") + t.dir.read("second-call/session.log"));
  fs::copy_file(t.dir.file("second-call/lastus01.bbs"), t.dir.file("lastus01.bbs"),
                fs::copy_options::overwrite_existing);
  day.second = testing::run_board(t);
  day.bulletin = t.dir.read("callers.mec");
  day.data = t.dir.read("kestrin.dat");
  return day;
}

TEST(LinuxTextFiles, DemoWithLfLineEndsGivesTheBulletinOfTheCrLfDemo) {
  const DemoDay crlf = run_demo(false);
  ASSERT_EQ(crlf.first, 0);
  ASSERT_EQ(crlf.second, 0);
  const DemoDay lf = run_demo(true);
  EXPECT_EQ(lf.first, 0);
  EXPECT_EQ(lf.second, 0);
  EXPECT_EQ(lf.bulletin, crlf.bulletin);
  EXPECT_EQ(lf.data, crlf.data);
  EXPECT_NE(crlf.bulletin.find("Jane Doe"), std::string::npos) << crlf.bulletin;
}

TEST(LinuxTextFiles, ExLineAppendedWithEchoExcludesTheCaller) {
  testing::TestRun t;
  testing::copy_fixture("board", t.dir);
  // echo '-EXSample Caller' >> kestrin.cfg
  t.dir.write("kestrin.cfg", t.dir.read("kestrin.cfg") + "-EXSample Caller\n");
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::no_caller);
  EXPECT_EQ(t.dir.read("callers.mec"), "") << "the day started, nobody listed";
}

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

struct SpecialCase {
  const char* file;  // replaced by a FIFO, or by a link to /dev/zero
  bool device;
  const char* message;
  const char* file_line;
};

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
    {"day.for", false, msg::bad_format_file, "KESTRIN.FOR"},
    {"max.log", false, msg::log_missing, "MAX.LOG"},
    {"max.log", true, msg::log_missing, "MAX.LOG"},
};

class SpecialFiles : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialFiles, EndTheRunAtOnceWithTheFilesSentence) {
  const SpecialCase& c = GetParam();
  testing::TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, testing::BoardState::same_day));
  const std::string path = t.dir.file(c.file);
  ::unlink(path.c_str());
  ASSERT_EQ(c.device ? ::symlink("/dev/zero", path.c_str()) : ::mkfifo(path.c_str(), 0666), 0);
  const testing::DeadlineResult result = testing::run_with_deadline(20, [&] {
    const int status = testing::run_board(t);
    return std::to_string(status) + "\n" + testing::status_line(t.console) + "\n" +
           testing::file_line(t.console);
  });
  ASSERT_TRUE(result.ended) << "the run waited on " << c.file;
  EXPECT_EQ(result.report, std::string("1\n") + c.message + "\n" + c.file_line);
}

INSTANTIATE_TEST_SUITE_P(LinuxTextFiles, SpecialFiles, ::testing::ValuesIn(special_cases),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& ch : name) ch = ch == '.' ? '_' : ch;
                           return name + (info.param.device ? "_AsDevice" : "_AsFifo");
                         });

}  // namespace
}  // namespace kestrin
