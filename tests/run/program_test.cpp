// The built program end to end: transcript and exit status.
#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::ProgramRun;
using testing::ScratchDir;

// Both frame lines are 80 bytes of code page 437: a corner, 78 horizontals, a corner. The runs
// with LC_ALL=C are compared with these raw bytes.
const std::string frame_top = "\xDA" + std::string(78, '\xC4') + "\xBF";
const std::string frame_bottom = "\xC0" + std::string(78, '\xC4') + "\xD9";

std::vector<std::string> lines_of(const std::string& transcript) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf; (lf = transcript.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(transcript.substr(start, lf - start));
  }
  // After the loop, start stands just past the last line feed. "a\nb" gives one line and start 2
  // against a size of 3, so an unfinished last line fails here instead of vanishing from the list.
  EXPECT_EQ(start, transcript.size()) << "the transcript must end in a line feed";
  return lines;
}

// Columns 11 and on of a panel row, without the frame.
std::string panel_text(const std::string& row) {
  // Bytes 10 to 78 of the 80, byte 79 being the frame. A blank row gives npos, and npos + 1 is 0,
  // hence an empty text.
  std::string text = row.substr(10, 69);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Program, HelpTextTranscriptAndStatus0) {
  ScratchDir dir;
  const auto result = run_program_binary(ProgramRun{dir.path(), {"/?"}, {"LANG=C", "LC_ALL=C"}, ""});
  EXPECT_EQ(result.status, 0);
  const auto lines = lines_of(result.transcript);
  // Fatal on purpose: the checks below index up to lines[13].
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], frame_top);
  EXPECT_EQ(lines[1].substr(0, 16), "\xB3 KESTRIN 1.0 - ");
  EXPECT_EQ(panel_text(lines[2]), "Help screen.");
  // 7 bytes, 72 blanks and the closing bar make 80, so an empty file field keeps the panel width.
  EXPECT_EQ(lines[3], "\xB3 FILE:" + std::string(72, ' ') + "\xB3");
  EXPECT_EQ(lines[4], frame_bottom);
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "Syntax: KESTRIN.EXE [-RESET] [configfile]");
  EXPECT_EQ(lines[13], "                       reset.");
  EXPECT_FALSE(dir.exists("kestrin.lck")) << "the help text touches no file";
}

TEST(Program, MissingConfigurationFileIsNamedInCapitals) {
  ScratchDir dir;
  const auto result =
      run_program_binary(ProgramRun{dir.path(), {"-reset", "c:\\bbs\\my.cfg"}, {"LC_ALL=C"}, ""});
  // The scratch directory is empty, so the named file can't be found, and the run must report that
  // by its status too.
  EXPECT_EQ(result.status, 1);
  const auto lines = lines_of(result.transcript);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(panel_text(lines[2]), "Can't find configuration file.");
  EXPECT_EQ(panel_text(lines[3]), "C:\\BBS\\MY.CFG");
}

TEST(Program, UnicodeLocaleDrawsTheFrameInBoxDrawingCharacters) {
  ScratchDir dir;
  const auto result = run_program_binary(ProgramRun{dir.path(), {"?"}, {"LC_ALL=C.UTF-8"}, ""});
  const auto lines = lines_of(result.transcript);
  ASSERT_FALSE(lines.empty());
  // Each of these characters takes several bytes in UTF-8, so the row is built by appending
  // strings; std::string(78, c) repeats only a single byte.
  std::string top = "\u250C";
  for (int i = 0; i < 78; ++i) top += "\u2500";
  top += "\u2510";
  EXPECT_EQ(lines[0], top);
}

}  // namespace
}  // namespace kestrin
