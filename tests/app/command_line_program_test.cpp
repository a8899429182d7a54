// The options of a Linux tool through the built program: what they write,
// their exit status, and that they leave the directory as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::ProgramRun;
using testing::ScratchDir;

std::map<std::string, std::string> contents_of(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = dir.read(name);
  }
  return files;
}

const char* const usage =
    "usage: kestrin [-h | --help | --version] [-NODE n] [-RESET | -CHECK | -NEWDAY] [configfile]\n";

struct OptionRunCase {
  std::vector<std::string> arguments;
  int status;
  const char* output;  // nullptr: the help screen
  std::string error;
};

TEST(ProgramOptions, AnswerWithTheirStatusAndLeaveTheDirectoryAsItWas) {
  const OptionRunCase cases[] = {
      {{"--help"}, 0, nullptr, ""},
      {{"-h"}, 0, nullptr, ""},
      {{"kestrin.cfg", "-h"}, 0, nullptr, ""},
      {{"/?"}, 0, nullptr, ""},
      {{"--version"}, 0, "kestrin 1.0\n", ""},
      {{"--bogus"}, 2, "", "kestrin: unknown option '--bogus'\n" + std::string(usage)},
      {{"kestrin.cfg", "--verbose"}, 2, "", "kestrin: unknown option '--verbose'\n" + std::string(usage)},
  };
  for (const OptionRunCase& k : cases) {
    std::string shown;
    for (const std::string& a : k.arguments) shown += " " + a;
    SCOPED_TRACE(shown);
    // The installation where a run would take the lock and change files.
    ScratchDir dir;
    testing::copy_fixture("board", dir);
    const auto before = contents_of(dir);
    const auto result = run_program_binary(ProgramRun{dir.path(), k.arguments, {"LC_ALL=C"}, ""});
    EXPECT_EQ(result.status, k.status);
    EXPECT_EQ(result.error, k.error);
    if (k.output != nullptr) {
      EXPECT_EQ(result.output, k.output);
    } else {
      EXPECT_EQ(result.heading.substr(19), " kestrin" + shown);
      EXPECT_EQ(testing::panel_text(result.transcript, 3), "Help screen.");
      EXPECT_NE(result.transcript.find("\nSyntax: kestrin [-NODE n] [-RESET | -CHECK | -NEWDAY] [configfile]\n"), std::string::npos)
          << result.transcript;
    }
    EXPECT_EQ(contents_of(dir), before);
  }
}

}  // namespace
}  // namespace kestrin
