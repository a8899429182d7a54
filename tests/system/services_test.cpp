/*
 * Exercises the clock functions, the command runner, shell quoting and the unhandled-error report,
 * partly with fixed tables and partly with real child processes. Clock cases feed one frozen
 * reading to the formatting functions. Command cases share a fixture with a scratch directory and
 * a console whose cursor is placed before the test body runs; a run draws the command's output on
 * that console and returns how the command ended, while a command that is refused or cannot start
 * comes back as a RunError. The tests then read rows, cursor, files or process state to see what
 * really happened.
 */
#include "system/services.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/processes.h"
#include "support/test_run.h"
#include "system/command_interpreter.h"
#include "system/unhandled_error_report.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::ScratchDir;

// The closure holds its own copy of the reading, so the clock stays valid after the argument is
// gone and gives the same moment at every call.
Clock pinned(ClockReading reading) {
  return [reading] { return reading; };
}

TEST(Clock, TodayTextIsMonthDayYearWithLeadingZeros) {
  // A reading lists year, month, day, hour, minute, second and hundredths in that order, so {1994,
  // 3, 5, ...} must come out as 03-05-1994.
  const std::pair<ClockReading, const char*> cases[] = {
      {{1994, 3, 5, 12, 0, 0, 0}, "03-05-1994"},
      {{1999, 12, 31, 23, 59, 59, 99}, "12-31-1999"},
      {{2026, 10, 1, 0, 0, 0, 0}, "10-01-2026"},
  };
  for (const auto& [reading, text] : cases) EXPECT_EQ(today_text(pinned(reading)), text);
}

TEST(Clock, TimeOfDayCountsSecondsWithHundredths) {
  // 18:12:30 and 25 hundredths is 18*3600 + 12*60 + 30 + 0.25 = 65550.25. The comparison is exact,
  // so the result must be the very float nearest to the decimal value, even for 86399.99, which a
  // float cannot hold exactly.
  const std::pair<ClockReading, float> cases[] = {
      {{1994, 3, 5, 0, 0, 0, 5}, 0.05f},
      {{1994, 3, 5, 12, 0, 0, 0}, 43200.0f},
      {{1994, 3, 5, 18, 12, 30, 25}, 65550.25f},
      {{1994, 3, 5, 23, 59, 59, 99}, 86399.99f},
  };
  for (const auto& [reading, seconds] : cases) EXPECT_EQ(time_of_day(pinned(reading)), seconds);
}

TEST(Clock, SystemClockReadsTheLocalTime) {
  const Clock clock = system_clock();
  for (int attempt = 0; attempt < 3; ++attempt) {
    // If the whole second is the same before and after the reading, the reading lies within it and
    // its fields can be compared exactly with localtime_r.
    const time_t before = time(nullptr);
    const ClockReading now = clock();
    if (time(nullptr) != before) continue;  // a second boundary passed: read again
    struct tm local {};
    localtime_r(&before, &local);
    // struct tm counts years from 1900 and months from 0, while a reading holds the calendar
    // numbers.
    EXPECT_EQ(now.year, local.tm_year + 1900);
    EXPECT_EQ(now.month, local.tm_mon + 1);
    EXPECT_EQ(now.day, local.tm_mday);
    EXPECT_EQ(now.hour, local.tm_hour);
    EXPECT_EQ(now.minute, local.tm_min);
    EXPECT_EQ(now.second, local.tm_sec);
    EXPECT_GE(now.hundredths, 0);
    EXPECT_LE(now.hundredths, 99);
    return;
  }
  FAIL() << "the clock kept crossing second boundaries";
}

TEST(CommandLineText, JoinedDroppedLeadingBlanksAndCapitals) {
  // Arguments are joined with one blank between them before the leading blanks go: {"", "a"} joins
  // to " a" and gives "A". An empty argument in the middle keeps both its separators, and trailing
  // blanks stay. Bytes above 0x7F pass unchanged, since just ASCII letters are capitalised.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, ""},
      {{"  -reset", "c:\\bbs\\kestrin.cfg"}, "-RESET C:\\BBS\\KESTRIN.CFG"},
      {{"/?"}, "/?"},
      {{"/? "}, "/? "},
      {{"", "a"}, "A"},
      {{"a", "", "b "}, "A  B "},
      {{"\x81z\xe9"}, "\x81Z\xe9"},
  };
  for (const auto& [arguments, text] : cases) EXPECT_EQ(command_line_text(arguments), text);
}

// A console below the panel, as the program runs outside commands.
struct CommandRun : ::testing::Test {
  ScratchDir dir;
  Console console;
  void SetUp() override { locate(console, 6, 1); }

  // The execute permission is needed because these files are started directly as interpreters; the
  // #!/bin/sh line then lets the system run the body.
  void write_script(const std::string& name, const std::string& body) {
    dir.write(name, "#!/bin/sh\n" + body);
    chmod(dir.file(name).c_str(), 0755);
  }
  // Returns 0 when no RunError was thrown. The command's own exit status is dropped, so 0 does not
  // mean that the command succeeded.
  int failure_of(const Text& comspec, const Text& command) {
    try {
      run_command_line(console, comspec, command);
    } catch (const RunError& e) {
      return e.number;
    }
    return 0;
  }
};

TEST_F(CommandRun, OutputAndErrorsLandAtTheCursorWhichFollowsThem) {
  // Three lines starting at row 6 fill rows 6 to 8 and leave the cursor at row 9, column 1.
  // Standard error has to share the path of standard output for "err" to land after "two".
  run_command_line(console, "", "printf 'one\\ntwo\\n'; echo err >&2");
  EXPECT_EQ(row_text(console, 6), "one");
  EXPECT_EQ(row_text(console, 7), "two");
  EXPECT_EQ(row_text(console, 8), "err");
  EXPECT_EQ(console.row, 9);
  EXPECT_EQ(console.column, 1);
}

TEST_F(CommandRun, SilentCommandLeavesTheCursor) {
  run_command_line(console, "", "true");
  EXPECT_EQ(console.row, 6);
  EXPECT_EQ(console.column, 1);
}

TEST_F(CommandRun, FailingCommandDoesNotFail) {
  // Exit status 3 is a result and not a RunError, hence 0. The row check that follows shows that
  // the command did run.
  EXPECT_EQ(failure_of("", "echo before; exit 3"), 0);
  EXPECT_EQ(row_text(console, 6), "before");
}

// The part of a CommandEnd that the table compares; the captured output is left out.
struct End {
  CommandEnd::How how;
  int code;
};

bool same_end(const CommandEnd& a, const End& b) { return a.how == b.how && a.code == b.code; }

// How the command ended is told, not judged: that is the caller's.
TEST_F(CommandRun, TellsHowTheCommandEndedAndEndsItsGroupPastTheLimit) {
  using How = CommandEnd::How;
  // A shell gives status 127 for a command it cannot find, so that case counts as exited: the
  // interpreter itself did start. In the kill case $$ is the shell's own process id, so the shell
  // dies by the signal.
  const struct {
    const char* command;
    End end;
  } cases[] = {
      {"true", {How::exited, 0}},
      {"exit 3", {How::exited, 3}},
      {"no-such-command", {How::exited, 127}},
      {"kill -KILL $$", {How::signalled, SIGKILL}},
      {"sleep 30 & sleep 30", {How::timed_out, 0}},
      // Its output closed, the command is waited for to its end, and no
      // longer than the limit.
      {"exec >&- 2>&-; sleep 0.1; exit 4", {How::exited, 4}},
      {"exec >&- 2>&-; sleep 30", {How::timed_out, 0}},
      // A child it leaves running in the background holds the run no longer.
      {"sleep 2 & exit 5", {How::exited, 5}},
      // It starts with no signal blocked, as the program was started.
      {"exec grep -q '^SigBlk:[[:space:]]*0*$' /proc/self/status", {How::exited, 0}},
  };
  for (const auto& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    // The limit of 0.3 seconds leaves room for the 0.1 second sleep that must end with status 4,
    // and falls far short of the 30 second sleeps that must time out.
    const CommandEnd end = run_command_line(console, "", c.command, 0.3);
    EXPECT_TRUE(same_end(end, c.end)) << c.command << ": " << static_cast<int>(end.how) << " "
                                      << end.code;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << c.command;
  }
}

// A compiler that ends with status 0 after errors says so only in its
// output, which comes back with the end, as far as its first 64 KiB.
TEST_F(CommandRun, TheOutputComesBackWithTheEnd) {
  EXPECT_EQ(run_command_line(console, "", "echo one; echo two >&2; printf three").output,
            "one\ntwo\nthree");
  // 100000 bytes exceed the 65536 that are kept, so comparing the whole string checks both the cut
  // and the bytes before it.
  const CommandEnd much = run_command_line(console, "", "head -c 100000 /dev/zero | tr '\\0' x");
  EXPECT_EQ(much.output, std::string(64 * 1024, 'x'));
}

// Started in a group of its own, the command would outlive a program that
// is killed while it waits; the signal reaches the group first.
TEST_F(CommandRun, ASignalThatEndsTheProgramEndsTheCommandsGroupToo) {
  const std::string pid_file = dir.file("late.pid");
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    Console quiet;
    // The shell writes the process id of its background sleep to the file and then waits, which
    // keeps the run going until the signal arrives.
    run_command_line(quiet, "", "sleep 30 & echo $! > " + pid_file + "; wait", 60);
    // _exit leaves the forked copy without running exit handlers or returning into the test
    // runner, which would otherwise carry on twice.
    _exit(0);
  }
  // Polls for at most 500 * 10 ms, about 5 seconds, for the file to get content.
  for (int i = 0; i < 500 && dir.read("late.pid").empty(); ++i) usleep(10'000);
  usleep(50'000);  // the pid is written whole
  const pid_t background = std::atoi(dir.read("late.pid").c_str());
  // atoi gives 0 for an empty or unreadable text, so this stops the test before a useless id is
  // checked.
  ASSERT_GT(background, 0);
  ::kill(program, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  // The program must still die of SIGTERM itself after passing it on; a normal exit would hide the
  // signal from its parent.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(testing::process_ended(background)) << "the command's child outlived the program";
}

TEST(ShellWord, PlainNamesStayAsTheyAreEveryOtherIsQuoted) {
  // A single quote cannot stand inside single quotes, so the word closes them, adds \' and opens
  // them again: it's.mec becomes 'it'\''s.mec'. The empty text needs '' or it would vanish from
  // the command line.
  const std::pair<const char*, const char*> cases[] = {
      {"/bbs/max/misc/callers.mec", "/bbs/max/misc/callers.mec"},
      {"a-b_c+d,e:f@g%h.mec", "a-b_c+d,e:f@g%h.mec"},
      {"news letters/callers.mec", "'news letters/callers.mec'"},
      {"it's.mec", "'it'\\''s.mec'"},
      {"$HOME;rm *", "'$HOME;rm *'"},
      {"", "''"},
  };
  for (const auto& [text, word] : cases) EXPECT_EQ(shell_word(text), word) << text;
}

// The DOS limit holds for an interpreter given "/C"; a shell takes what the
// system takes.
TEST_F(CommandRun, CommandsOver124CharactersFailWith5ForSlashCAndRunNothing) {
  // shift drops the leading /C, so that $1 is the command, which a real shell then runs.
  write_script("command.com", "shift\nexec /bin/sh -c \"$1\"\n");
  // 124 is the greatest length accepted with /C and 125 the first refused; 4000 shows that the
  // shell has no such limit.
  for (const size_t length : {124u, 125u, 4000u}) {
    for (const std::string& interpreter : {dir.file("command.com"), std::string()}) {
      // Each combination touches a file of its own, such as ran125 and ran125sh, so a file left by
      // one case cannot pass for another.
      const std::string name = "ran" + std::to_string(length) + (interpreter.empty() ? "sh" : "");
      std::string command = "touch " + dir.file(name);
      // Trailing blanks bring the command to the exact length without changing what it does.
      // resize would also cut a longer text, so the scratch path must keep the touch command
      // within 124 characters.
      command.resize(length, ' ');
      const bool refused = !interpreter.empty() && length > 124;
      EXPECT_EQ(failure_of(interpreter, command), refused ? err::illegal_function_call : 0)
          << name;
      EXPECT_EQ(dir.exists(name), !refused) << name;
    }
  }
}

TEST_F(CommandRun, InterpreterThatCannotStartFailsWith5) {
  dir.write("not-executable", "#!/bin/sh\necho ran\n");
  EXPECT_EQ(failure_of(dir.file("no-such-shell"), "echo ran"), err::illegal_function_call);
  EXPECT_EQ(failure_of(dir.file("not-executable"), "echo ran"), err::illegal_function_call);
  // An empty row shows that no other shell ran the command in place of the one that failed.
  EXPECT_EQ(row_text(console, 6), "");
}

TEST_F(CommandRun, ShellsGetDashCOthersSlashCAndTheCommandAsOneArgument) {
  // Brackets around each argument show where it begins and ends. The two blanks in "echo  a b"
  // would be lost if the command were split and joined again.
  const std::string record_arguments = "for a; do printf '[%s]' \"$a\"; done\n";
  // "shell" contains "sh" but does not end in it, and so gets /C.
  const std::pair<std::string, std::string> cases[] = {
      {"bash", "[-c][echo  a b]"},
      {"zsh", "[-c][echo  a b]"},
      {"command.com", "[/C][echo  a b]"},
      {"shell", "[/C][echo  a b]"},
  };
  for (const auto& [name, arguments] : cases) {
    write_script(name, record_arguments);
    locate(console, 6, 1);
    run_command_line(console, dir.file(name), "echo  a b");
    EXPECT_EQ(row_text(console, 6), arguments) << name;
  }
}

TEST_F(CommandRun, ChildInheritsNoDescriptorOfOurs) {
  // The next free descriptors, which the output pipe will take.
  int probe[2];
  // The system hands out the lowest free descriptors, so opening and closing a pipe here tells
  // which numbers the runner's own pipe will get.
  ASSERT_EQ(pipe(probe), 0);
  ::close(probe[0]);
  ::close(probe[1]);
  const std::string fds = std::to_string(probe[0]) + " " + std::to_string(probe[1]);
  // Redirecting to a closed descriptor fails, so "open" is printed just for an inherited one, and
  // that line would push "end" off row 6.
  run_command_line(console, "",
                   "for n in " + fds +
                       "; do if { true >&$n; } 2>/dev/null; then echo open $n; fi; done; echo end");
  EXPECT_EQ(row_text(console, 6), "end");
}

TEST(UnhandledError, ReportLineThenTheKeyPromptFromTheCursor) {
  struct Case {
    int number;
    unsigned high, low;
    const char* location;
  };
  // Both halves of the address print as four hexadecimal digits, and a larger value keeps its low
  // 16 bits: 0x12345 shows as 2345.
  const Case cases[] = {
      {62, 0x12, 0xAB, "0012:00AB"},
      {53, 0xBEEF, 0x1, "BEEF:0001"},
      {5, 0x12345, 0x0, "2345:0000"},
  };
  for (const Case& k : cases) {
    Console c;
    // The cursor starts in mid-row so that the report has to move to a fresh row instead of
    // writing on after the "x".
    locate(c, 6, 11);
    put_text(c, "x");
    report_unhandled_error(c, k.number, k.high, k.low);
    EXPECT_EQ(row_text(c, 6), std::string(10, ' ') + "x");
    EXPECT_EQ(row_text(c, 7),
              error_message(k.number) + " in line 0 of module KESTRIN  at address " + k.location);
    EXPECT_EQ(row_text(c, 8), "");
    EXPECT_EQ(row_text(c, 9), "Hit any key to return to system");
    EXPECT_EQ(c.row, 10);
    EXPECT_EQ(c.column, 1);
  }
}

// A batch that keeps standard error finds this failed run too, dated.
TEST(UnhandledError, ItsLineGoesToStandardErrorWithTheRunsMoment) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Console c;
  c.error_fd = ends[1];
  c.report_moment = "2026-03-14 21:30:02";
  report_unhandled_error(c, 61, 0x12, 0x3D);
  ::close(ends[1]);
  char buffer[256];
  // With the write end closed, the read returns what the pipe holds, or 0 if nothing was written,
  // and cannot block.
  const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
  ::close(ends[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0),
            "kestrin: 2026-03-14 21:30:02 " + error_message(61) +
                " in line 0 of module KESTRIN  at address 0012:003D\n");
}

}  // namespace
}  // namespace kestrin
