// What a sysop met on the first day on Linux, end to end with the built
// program on a copy of the test installation that has a bulletin of the
// day: each stop keeps its sentence and file line and tells its true cause
// below the panel and, as one line, on standard error; a compiler that did
// not compile ends the run with exit status 1, and one that never ends is
// ended.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/state_run.h"

namespace kestrin {
namespace {

using testing::panel_text;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::ScratchDir;

// A frozen clock when faketime is there, so that both runs fall on one day.
std::string moment() { return testing::have_faketime() ? "1994-03-14 18:12:30" : ""; }

// Standard error's lines without the run's moment after "kestrin:", which
// each of them must carry.
std::string without_moment(const std::string& error) {
  static const std::regex dated("(^|\n)kestrin: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ");
  const auto dated_lines = std::distance(std::sregex_iterator(error.begin(), error.end(), dated),
                                         std::sregex_iterator());
  EXPECT_EQ(dated_lines, std::count(error.begin(), error.end(), '\n')) << error;
  return std::regex_replace(error, dated, "$1kestrin: ");
}

ProgramResult run_in(const ScratchDir& dir, std::vector<std::string> environment = {}) {
  environment.push_back("LC_ALL=C");
  return run_program_binary(ProgramRun{dir.path(), {}, environment, moment()});
}

// The test installation after one completed run of the day, and the next
// call in the log.
void prepare(const ScratchDir& dir) {
  testing::copy_fixture("board", dir);
  const ProgramResult first = run_in(dir);
  ASSERT_EQ(first.status, 0) << first.transcript;
  testing::append_next_call(dir);
}

// The statement of the key replaced by the key with another value.
void set_statement(const ScratchDir& dir, const std::string& key, const std::string& value) {
  std::string config = dir.read("kestrin.cfg");
  const size_t at = config.find("-" + key);
  ASSERT_NE(at, std::string::npos) << key;
  config.replace(at, config.find("\r\n", at) - at, "-" + key + value);
  dir.write("kestrin.cfg", config);
}

// The rows of the final screen below the panel, up to its last one.
std::vector<std::string> rows_below_panel(const std::string& transcript) {
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t lf; (lf = transcript.find('\n', start)) != std::string::npos; start = lf + 1) {
    rows.push_back(transcript.substr(start, lf - start));
  }
  return rows.size() > 5 ? std::vector<std::string>(rows.begin() + 5, rows.end())
                         : std::vector<std::string>{};
}

struct SeenCase {
  const char* name;
  std::function<void(const ScratchDir&)> make;
  std::vector<std::string> environment;
  const char* message;
  const char* file_line;
  std::string cause;  // the last row below the panel
};

void PrintTo(const SeenCase& c, std::ostream* out) { *out << c.name; }

// A stand-in for COMMAND.COM: given "/C" and a command, it runs it.
void command_com(const ScratchDir& dir) {
  dir.write("command.com", "#!/bin/sh\nshift\nexec /bin/sh -c \"$1\"\n");
  ::chmod(dir.file("command.com").c_str(), 0755);
}

// The fixture's compiler named by a path that makes the command line 140
// characters long.
std::string long_compiler_command(const ScratchDir& dir) {
  std::string padded = "./";
  while (padded.size() + std::string("/../mecca.sh callers.mec").size() + 3 < 140) padded += "x";
  std::filesystem::create_directory(dir.file(padded));
  return "sh " + padded + "/../mecca.sh";
}

const SeenCase seen[] = {
    {"AnScValueOf127Bytes",
     [](const ScratchDir& dir) { set_statement(dir, "SC", std::string(127, 's')); },
     {},
     msg::config_missing,
     "KESTRIN.CFG",
     "line 11 of kestrin.cfg: write record 1 of scr.(x): a text of 131 bytes does not fit a "
     "record of 128 bytes (error 59)"},
    {"AnEmptyLog", [](const ScratchDir& dir) { dir.write("max.log", ""); }, {},
     msg::log_missing, "MAX.LOG", "max.log is empty (error 63)"},
    {"AMissingCompiler", [](const ScratchDir& dir) { set_statement(dir, "MC", "mecca"); }, {},
     msg::not_compiled, "CALLERS.BBS", "/bin/sh could not run \"mecca callers.mec\" (status 127)"},
    {"AFailingCompiler",
     [](const ScratchDir& dir) { set_statement(dir, "MC", "sh -c 'echo bad token; exit 2'"); },
     {},
     msg::not_compiled,
     "CALLERS.BBS",
     "\"sh -c 'echo bad token; exit 2' callers.mec\" ended with status 2"},
    {"ACompilerThatLeavesTheOldBbs",
     [](const ScratchDir& dir) { set_statement(dir, "MC", "true"); },
     {},
     msg::not_compiled,
     "CALLERS.BBS",
     "callers.bbs is unchanged since before \"true callers.mec\" ran"},
    {"ACommandOver124CharactersGivenSlashC",
     [](const ScratchDir& dir) {
       command_com(dir);
       set_statement(dir, "MC", long_compiler_command(dir));
     },
     {"COMSPEC=./command.com"},
     msg::screen_lines,
     "DAY.SCR",
     "characters, more than the 124 that \"/C\" takes (error 5)"},
};

class SeenOnDayOne : public ::testing::TestWithParam<SeenCase> {};

TEST_P(SeenOnDayOne, KeepsItsSentenceAndTellsItsTrueCause) {
  const SeenCase& c = GetParam();
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(prepare(dir));
  ASSERT_NO_FATAL_FAILURE(c.make(dir));
  const ProgramResult result = run_in(dir, c.environment);
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_EQ(panel_text(result.transcript, 3), c.message);
  EXPECT_EQ(panel_text(result.transcript, 4), c.file_line);
  const std::vector<std::string> below = rows_below_panel(result.transcript);
  ASSERT_FALSE(below.empty()) << result.transcript;
  std::string cause;
  // A cause too long for a row goes on in the next.
  for (const std::string& row : below) cause += (cause.empty() ? "" : " ") + row;
  EXPECT_EQ(cause.substr(cause.size() - std::min(cause.size(), c.cause.size())), c.cause)
      << result.transcript;
  const std::string line = "kestrin: " + std::string(c.message) + " " + c.file_line + ": ";
  const std::string error = without_moment(result.error);
  EXPECT_EQ(error.substr(0, line.size()), line) << error;
  EXPECT_EQ(error.substr(error.size() - c.cause.size() - 1), c.cause + "\n");
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, SeenOnDayOne, ::testing::ValuesIn(seen),
                         [](const auto& info) { return std::string(info.param.name); });

// Its source was replaced all the same, so the next run with a compiler
// that works compiles it.
TEST(Compiler, AfterAFailedCompileTheNextRunCompilesTheBulletin) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(prepare(dir));
  set_statement(dir, "MC", "mecca");
  const ProgramResult failed = run_in(dir);
  ASSERT_EQ(failed.status, 1);
  EXPECT_NE(failed.transcript.find("mecca: not found"), std::string::npos) << failed.transcript;
  EXPECT_NE(dir.read("callers.mec"), dir.read("callers.bbs"));
  set_statement(dir, "MC", "sh mecca.sh");
  const ProgramResult next = run_in(dir);
  EXPECT_EQ(next.status, 0) << next.transcript;
  EXPECT_EQ(dir.read("callers.bbs"), dir.read("callers.mec"));
}

// On a terminal the cause is read below the panel; standard error, when it
// is no terminal, still gets its line for the batch.
TEST(Compiler, ACauseReachesStandardErrorBesideATerminal) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(prepare(dir));
  set_statement(dir, "MC", "mecca");
  ProgramRun how{dir.path(), {}, {"LC_ALL=C", "TERM=xterm"}, moment()};
  how.on_terminal = true;
  const ProgramResult result = run_program_binary(how);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("/bin/sh could not run \"mecca callers.mec\" (status 127)"),
            std::string::npos);
  EXPECT_EQ(without_moment(result.error),
            "kestrin: The bulletin was not compiled. CALLERS.BBS: /bin/sh could not run "
            "\"mecca callers.mec\" (status 127)\n");
}

// Only "/C" holds the DOS limit; a shell takes the command as the system
// does.
TEST(Compiler, AShellTakesACommandOver124Characters) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(prepare(dir));
  set_statement(dir, "MC", long_compiler_command(dir));
  const ProgramResult result = run_in(dir);
  EXPECT_EQ(result.status, 0) << result.transcript;
  EXPECT_EQ(dir.read("callers.bbs"), dir.read("callers.mec"));
}

// An OU written the DOS way, with a drive, "\", a blank and a directory in
// other letter case, reaches the stand-in compiler (which fails unless the
// file it is given is there) as the file on disk.
TEST(Compiler, AnOuWrittenTheDosWayCompiles) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(prepare(dir));
  std::filesystem::create_directory(dir.file("news letters"));
  std::string ou = "C:" + dir.file("NEWS LETTERS/Callers");
  for (char& ch : ou) ch = ch == '/' ? '\\' : ch;
  set_statement(dir, "OU", ou);
  const ProgramResult result = run_in(dir);
  EXPECT_EQ(result.status, 0) << result.transcript;
  const std::string real = dir.file("news letters/Callers");
  EXPECT_NE(result.transcript.find("compiled " + real + ".mec"), std::string::npos)
      << result.transcript;
  EXPECT_EQ(dir.read("news letters/Callers.bbs"), dir.read("news letters/Callers.mec"));
}

// The lock would keep every node waiting on a compiler that never ends.
TEST(Compiler, ACompilerThatSleepsPastTheLimitEndsTheRunWithinIt) {
  testing::TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, testing::BoardState::same_day));
  set_statement(t.dir, "MC", "sh -c 'sleep 30'");
  const auto started = std::chrono::steady_clock::now();
  const int status = testing::run_board(
      t, {}, {}, [](kestrin::Run& run) { run.context.compiler_time_limit = 1; });
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(status, 1);
  EXPECT_LT(took, std::chrono::seconds(3));
  EXPECT_EQ(testing::status_line(t.console), msg::not_compiled);
  EXPECT_EQ(testing::file_line(t.console), "CALLERS.BBS");
  EXPECT_EQ(row_text(t.console, 6) + " " + row_text(t.console, 7),
            "\"sh -c 'sleep 30' callers.mec\" had not ended after 1 second and was ended with "
            "its process group");
}

}  // namespace
}  // namespace kestrin
