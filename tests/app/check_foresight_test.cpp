// -CHECK foresees: besides the run it takes for the log's last call, what
// the other days of the setup would meet (the compiler's program, every
// Format and Screen file of the rotation, the places a run writes), told
// below the panel one a line; an error ends the check with exit status 1.
// It still changes no file and runs no compiler.
#include "app/check_foresight.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/file_tree.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::ScratchDir;
using testing::TestRun;

void replace_in(const ScratchDir& dir, const std::string& name, const std::string& from,
                const std::string& to) {
  std::string bytes = dir.read(name);
  bytes.replace(bytes.find(from), from.size(), to);
  dir.write(name, bytes);
}

// The test installation with a rotation of three Screen files, each with
// its Format file (FM "..."); the day's is the first.
void rotate_three(const ScratchDir& dir) {
  replace_in(dir, "kestrin.cfg", "-SCday\r\n", "-SCday\r\n-SCday2\r\n-SCday3\r\n");
  for (const char* n : {"2", "3"}) {
    dir.write(std::string("day") + n + ".scr", dir.read("day.scr"));
    dir.write(std::string("day") + n + ".for", dir.read("day.for"));
  }
}

void format_without_december(const ScratchDir& dir) {
  const std::string whole = dir.read("day2.for");
  dir.write("day2.for", whole.substr(0, whole.rfind("\r\n", whole.size() - 3) + 2));
}

void compiler_naming_no_program(const ScratchDir& dir) {
  replace_in(dir, "kestrin.cfg", "-MCsh mecca.sh", "-MCmecka");
}

void third_screen_file_broken(const ScratchDir& dir) {
  replace_in(dir, "day3.scr", "[CLN10004][NME10013]", "[CLN10004][NME10013][-(no end");
}

// The first row of each finding below the panel.
std::vector<std::string> findings_shown(const Console& console) {
  std::vector<std::string> rows;
  for (int row = 6; row <= screen_rows; ++row) {
    const std::string text = row_text(console, row);
    if (text.rfind("error: ", 0) == 0 || text.rfind("warning: ", 0) == 0) rows.push_back(text);
  }
  return rows;
}

bool starts(const std::string& text, const std::string& beginning) {
  return text.rfind(beginning, 0) == 0;
}

const char* const no_december = "error: day2.for has no date pattern for December";
const char* const no_program = "error: the compiler \"mecka\" cannot be run:";
const char* const broken_third = "error: line 7 of day3.scr: the \"[-\" has no \"-]\" after";

struct ForeseenCase {
  const char* name;
  std::function<void(const ScratchDir&)> make;
  std::vector<std::string> findings;  // the first words of each, in order
  int run_today;                      // the exit status of a real run today
};

void PrintTo(const ForeseenCase& c, std::ostream* out) { *out << c.name; }

const ForeseenCase foreseen_cases[] = {
    {"FormatFileWithoutDecember", format_without_december, {no_december}, 0},
    {"CompilerNamingNoProgram", compiler_naming_no_program, {no_program}, 1},
    {"ThirdScreenFileBroken", third_screen_file_broken, {broken_third}, 0},
    {"AllThree",
     [](const ScratchDir& d) {
       format_without_december(d);
       compiler_naming_no_program(d);
       third_screen_file_broken(d);
     },
     {no_program, no_december, broken_third},
     1},
};

class ForeseenErrors : public ::testing::TestWithParam<ForeseenCase> {};

TEST_P(ForeseenErrors, EndTheCheckWithExitStatus1AndNameEach) {
  const ForeseenCase& c = GetParam();
  TestRun real;
  testing::copy_fixture("board", real.dir);
  rotate_three(real.dir);
  c.make(real.dir);
  EXPECT_EQ(testing::run_board(real), c.run_today) << "today's files are whole";

  TestRun check;
  testing::copy_fixture("board", check.dir);
  rotate_three(check.dir);
  c.make(check.dir);
  const auto before = testing::tree_of(check.dir.path());
  EXPECT_EQ(testing::run_board(check, {"-CHECK"}), 1);
  EXPECT_EQ(testing::status_line(check.console), msg::check_found_errors);
  EXPECT_EQ(testing::file_line(check.console), "KESTRIN.CFG");
  EXPECT_EQ(row_text(check.console, 6), "The entry this call would add to callers.mec:")
      << "what the check showed before stays";
  const std::vector<std::string> shown = findings_shown(check.console);
  ASSERT_EQ(shown.size(), c.findings.size());
  for (size_t n = 0; n < shown.size(); ++n)
    EXPECT_TRUE(starts(shown[n], c.findings[n])) << shown[n];
  EXPECT_EQ(testing::tree_of(check.dir.path()), before) << "a file was changed, or a compiler run";
}

INSTANTIATE_TEST_SUITE_P(Rotation, ForeseenErrors, ::testing::ValuesIn(foreseen_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A warning alone is told and leaves the check's end as it was.
TEST(ForeseenWarnings, KeepTheChecksEndAndExitStatus0) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  rotate_three(t.dir);
  std::remove(t.dir.file("day3.for").c_str());
  t.dir.write("kestrin.for", t.dir.read("day.for"));
  EXPECT_EQ(testing::run_board(t, {"-CHECK"}), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::check_completed);
  const std::vector<std::string> shown = findings_shown(t.console);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(starts(shown[0], "warning: open day3.for: No such file or directory")) << shown[0];
}

// Every end of a check that is no failure foresees: below the end's cause,
// whichever row the end left the cursor on.
TEST(ForeseenErrors, FollowEveryEndThatIsNoFailure) {
  TestRun ran;
  ASSERT_TRUE(testing::prepare_board(ran, testing::BoardState::fresh));
  ASSERT_EQ(testing::run_board(ran), 0);
  compiler_naming_no_program(ran.dir);
  TestRun listed;  // a file table of its own, in ran's directory
  testing::CurrentDir in_place(ran.dir.path());
  EXPECT_EQ(testing::run_board(listed, {"-CHECK"}), 1);
  EXPECT_EQ(testing::status_line(listed.console), msg::check_found_errors);
  EXPECT_EQ(row_text(listed.console, 6) + " " + row_text(listed.console, 7),
            "the session at byte 195 of max.log is in callers.mec already; nothing was changed");
  EXPECT_TRUE(starts(row_text(listed.console, 8), no_program)) << row_text(listed.console, 8);

  TestRun excluded;
  testing::copy_fixture("board", excluded.dir);
  replace_in(excluded.dir, "kestrin.cfg", "-EXSysop", "-EXSample Caller");
  compiler_naming_no_program(excluded.dir);
  EXPECT_EQ(testing::run_board(excluded, {"-CHECK"}), 1);
  EXPECT_FALSE(row_text(excluded.console, 6).empty()) << "the exclusion's cause";
  EXPECT_TRUE(starts(row_text(excluded.console, 7), no_program)) << row_text(excluded.console, 7);
}

// The record's last line counts what the check found, and standard error
// gets the failure's one line with the first error.
TEST(ForeseenErrors, AreCountedInTheRecordAndOnStandardError) {
  ScratchDir dir;
  testing::copy_fixture("board", dir);
  compiler_naming_no_program(dir);
  const auto result = testing::run_program_binary({dir.path(), {"-CHECK"}, {"LC_ALL=C"}, ""});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.outcome, "checked: 1 error found; exit status 1");
  EXPECT_NE(result.error.find("Check found errors: live runs would fail. KESTRIN.CFG: 1 error "
                              "found; the first: the compiler \"mecka\" cannot be run"),
            std::string::npos)
      << result.error;
}

}  // namespace
}  // namespace kestrin
