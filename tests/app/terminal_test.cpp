// The built program on a terminal: drawn in colour, without colours under
// NO_COLOR, the record instead of the drawing on a dumb terminal, and the
// cursor left where the shell's prompt overwrites nothing.
#include <gtest/gtest.h>

#include <regex>

#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::ProgramResult;
using testing::ProgramRun;
using testing::ScratchDir;

// Each test runs the built program on a terminal in a fresh copy of the board and looks at the raw
// bytes it wrote. TERM and NO_COLOR are what vary, and the escape sequences found, or their
// absence, show which way of output was chosen.
const std::regex colour_sequence("\x1b\\[[0-9;]*m");

ProgramResult run_on_terminal(const std::vector<std::string>& arguments,
                              std::vector<std::string> environment) {
  ScratchDir dir;
  testing::copy_fixture("board", dir);
  // The environment is taken by value, so this addition stays out of the caller's list. LC_ALL
  // overrides LANG and the other locale variables.
  environment.push_back("LC_ALL=C");
  ProgramRun how{dir.path(), arguments, environment, ""};
  how.on_terminal = true;
  return run_program_binary(how);
}

TEST(OnATerminal, APanelInColourAndTheCursorBelowTheLastRowWritten) {
  const ProgramResult result = run_on_terminal({"/?"}, {"TERM=xterm"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(std::regex_search(result.output, colour_sequence));
  EXPECT_EQ(result.heading, "") << "no record on a terminal";
  // The help text ends on row 24.
  const std::string end = "\x1b[24;1H\n\x1b[0m\x1b[?25h";
  // Without this check a shorter output would make the subtraction below wrap round and substr
  // throw.
  ASSERT_GE(result.output.size(), end.size());
  EXPECT_EQ(result.output.substr(result.output.size() - end.size()), end);
}

TEST(OnATerminal, NoColorGivesNoColourSequenceInAWholeRun) {
  const ProgramResult result = run_on_terminal({}, {"TERM=xterm", "NO_COLOR=1"});
  // The pattern matches only sequences ending in 'm', so cursor moves such as "\x1b[24;1H" are
  // still allowed here.
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(std::regex_search(result.output, colour_sequence)) << result.output;
  EXPECT_NE(result.output.find("Job completed in"), std::string::npos);
  EXPECT_NE(result.output.find("compiled callers.mec"), std::string::npos);
}

TEST(OnATerminal, DumbTerminalGetsTheRecordWithoutAnyEscapeSequence) {
  const ProgramResult result = run_on_terminal({"kestrin.cfg"}, {"TERM=dumb"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << result.output;
  // The clock is not pinned in this run, so the heading is matched by its shape.
  EXPECT_TRUE(std::regex_match(result.heading,
                               std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d kestrin kestrin.cfg")))
      << result.heading;
  EXPECT_EQ(testing::panel_text(result.transcript, 4), "CALLERS.MEC");
}

TEST(OnATerminal, NoColorStillDrawsThePanel) {
  const ProgramResult result = run_on_terminal({"/?"}, {"TERM=xterm", "NO_COLOR=yes"});
  // Clearing the screen shows that the panel was drawn and not written as a record.
  EXPECT_NE(result.output.find("\x1b[2J"), std::string::npos);
  // The same ending as in colour, less the "\x1b[0m", as there is no colour to reset.
  const std::string end = "\x1b[24;1H\n\x1b[?25h";
  ASSERT_GE(result.output.size(), end.size());
  EXPECT_EQ(result.output.substr(result.output.size() - end.size()), end);
}

}  // namespace
}  // namespace kestrin
