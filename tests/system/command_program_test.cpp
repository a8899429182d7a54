// Whether the program a command line starts can be run, found as the
// interpreter finds it, without running anything.
#include "system/command_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/test_run.h"

namespace kestrin {
namespace {

using Answer = ProgramLookup::Answer;
using testing::ScratchDir;
namespace fs = std::filesystem;

// A directory of programs in PATH: mecca (executable), plain (not), and in
// the scratch directory itself a directory "tools" and the same two files.
struct Programs {
  ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  ProgramSearch search{dir.file("bin"), dir.file("bin")};

  Programs() {
    fs::create_directory(dir.file("bin"));
    fs::create_directory(dir.file("tools"));
    fs::create_directory(dir.file("my bin"));
    for (const char* name : {"bin/mecca", "bin/plain", "mecca", "plain", "my bin/mecca"}) {
      dir.write(name, "#!/bin/sh\n");
      ::chmod(dir.file(name).c_str(),
              std::string(name).find("plain") == std::string::npos ? 0755 : 0644);
    }
  }
};

struct ShellCase {
  const char* name;
  const char* command;
  Answer answer;
  const char* program;  // as read
  const char* problem;  // a part of it; "" for none
};

void PrintTo(const ShellCase& c, std::ostream* out) { *out << c.name; }

const ShellCase shell_cases[] = {
    {"FoundInPath", "mecca callers.mec", Answer::found, "mecca", ""},
    {"NotInPath", "mecka callers.mec", Answer::cannot_run, "mecka",
     "no program of that name is in PATH ("},
    {"InPathButNotExecutable", "plain callers.mec", Answer::cannot_run, "plain",
     "/bin/plain, which is not executable"},
    {"PathToAProgram", "./mecca callers.mec", Answer::found, "./mecca", ""},
    {"PathToNothing", "./mecka callers.mec", Answer::cannot_run, "./mecka", "no such file"},
    {"PathToAFileNotExecutable", "./plain callers.mec", Answer::cannot_run, "./plain",
     "not executable"},
    {"PathToADirectory", "./tools callers.mec", Answer::cannot_run, "./tools", "a directory"},
    // As the shell reads the word: quotes, backslashes, blanks before it.
    {"QuotedParts", "  'mec'\"ca\" callers.mec", Answer::found, "mecca", ""},
    {"BackslashedBlankInAPath", "./my\\ bin/mecca callers.mec", Answer::found, "./my bin/mecca",
     ""},
    {"QuotedPathWithABlank", "\"./my bin/mecka\" callers.mec", Answer::cannot_run, "./my bin/mecka",
     "no such file"},
    // A DOS path means nothing to the shell: its backslashes quote.
    {"DosPath", "c:\\max\\mecca callers.mec", Answer::cannot_run, "c:maxmecca", "PATH"},
    {"AssignmentsBefore", "LANG=C MAX=/bbs mecka callers.mec", Answer::cannot_run, "mecka", "PATH"},
    {"HomeAtTheStart", "~/mecca callers.mec", Answer::found, "/mecca", ""},
    {"Builtin", "true callers.mec", Answer::found, "true", ""},
    {"QuotedBuiltin", "'exec' mecca callers.mec", Answer::found, "exec", ""},
    {"EmptyQuotedWord", "'' callers.mec", Answer::cannot_run, "''", "empty"},
    {"Variable", "$MAX/mecca callers.mec", Answer::not_looked_for, "$MAX/mecca", "expands"},
    {"VariableInDoubleQuotes", "\"$MAX\"/mecca callers.mec", Answer::not_looked_for,
     "\"$MAX\"/mecca", "expands"},
    {"Pattern", "mec*a callers.mec", Answer::not_looked_for, "mec*a", "expands"},
    {"OtherUsersHome", "~bbs/mecca callers.mec", Answer::not_looked_for, "~bbs/mecca", "expands"},
    {"CompoundCommand", "if true; then mecka; fi callers.mec", Answer::not_looked_for, "if",
     "compound"},
    {"Subshell", "(mecka) callers.mec", Answer::not_looked_for, "(mecka) callers.mec",
     "no command"},
};

class ShellCommands : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellCommands, FindTheProgramAsTheShellWould) {
  const ShellCase& c = GetParam();
  Programs programs;
  const ProgramLookup lookup = look_up_shell_command(c.command, programs.search);
  EXPECT_EQ(lookup.answer, c.answer) << lookup.problem;
  const std::string program = c.program;
  // "~/" stands for HOME, the directory of programs.
  EXPECT_EQ(lookup.program, program == "/mecca" ? programs.dir.file("bin") + program : program);
  if (*c.problem == 0) {
    EXPECT_EQ(lookup.problem, "");
  } else {
    EXPECT_NE(lookup.problem.find(c.problem), std::string::npos) << lookup.problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Words, ShellCommands, ::testing::ValuesIn(shell_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty entry of PATH is the current directory, as for the shell.
TEST(ProgramLookup, AnEmptyPathEntryIsTheCurrentDirectory) {
  Programs programs;
  programs.search.path = "/nonexistent:";
  EXPECT_EQ(look_up_shell_command("mecca x", programs.search).answer, Answer::found);
  programs.search.path = "/nonexistent";
  EXPECT_EQ(look_up_shell_command("mecca x", programs.search).answer, Answer::cannot_run);
}

// The interpreter is started by its name: a path, or searched in PATH.
TEST(ProgramLookup, TheInterpreterIsStartedByItsPathOrFromPath) {
  Programs programs;
  EXPECT_EQ(look_up_program("/bin/sh", programs.search).answer, Answer::found);
  EXPECT_EQ(look_up_program("mecca", programs.search).answer, Answer::found);
  const ProgramLookup missing = look_up_program("/no/such/sh", programs.search);
  EXPECT_EQ(missing.answer, Answer::cannot_run);
  EXPECT_EQ(missing.problem, "there is no such file");
  EXPECT_EQ(look_up_program("C:\\COMMAND.COM", programs.search).answer, Answer::cannot_run);
}

TEST(ProgramLookup, WithoutPathTheSystemsDefaultIsSearched) {
  const char* path = std::getenv("PATH");
  const std::string kept = path != nullptr ? path : "";
  ::unsetenv("PATH");
  const ProgramSearch search = program_search_of_environment();
  if (path != nullptr) ::setenv("PATH", kept.c_str(), 1);
  EXPECT_FALSE(search.path.empty());
  EXPECT_EQ(look_up_program("sh", search).answer, Answer::found) << search.path;
}

}  // namespace
}  // namespace kestrin
