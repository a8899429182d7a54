// The record of a run, which a sysop reads in a log file: its heading, every
// line that scrolled off below the panel, the final panel; in ASCII outside
// a UTF-8 locale.
#include "app/run_record.h"
#include "app/run_result.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::panel_text;
using testing::ProgramRun;
using testing::ScratchDir;

// One row of the table below. The seventh value of the clock reading has no place in the heading:
// the first case sets it to 99 and still expects 21:30:02.
struct HeadingCase {
  ClockReading now;
  std::vector<std::string> arguments;
  const char* heading;
};

TEST(RecordHeading, DateTimeAndTheCommandLineAsGiven) {
  // Single digits are padded, so 7, 8, 9 reads 07:08:09. Without arguments the heading ends at the
  // program name with no blank after it, and an argument that holds a blank is joined as it is,
  // without quotes.
  const HeadingCase cases[] = {
      {{2026, 3, 14, 21, 30, 2, 99}, {"KESTRIN.CFG"}, "2026-03-14 21:30:02 kes KESTRIN.CFG"},
      {{1994, 1, 5, 7, 8, 9, 0}, {}, "1994-01-05 07:08:09 kes"},
      {{1999, 12, 31, 23, 59, 59, 0}, {"-reset", "my board.cfg"},
       "1999-12-31 23:59:59 kes -reset my board.cfg"},
  };
  for (const HeadingCase& k : cases) EXPECT_EQ(record_heading(k.now, "kes", k.arguments), k.heading);
}

// The test installation with its compiler command replaced.
void use_compiler(const ScratchDir& dir, const std::string& script) {
  dir.write("loud.sh", script);
  // The fixture must hold the old command word for word. If it does not, find returns npos and
  // replace throws std::out_of_range, so a test cannot go on with the wrong compiler.
  std::string config = dir.read("kestrin.cfg");
  const std::string mc = "-MCsh mecca.sh";
  config.replace(config.find(mc), mc.size(), "-MCsh loud.sh");
  dir.write("kestrin.cfg", config);
}

// Splits at line feeds and keeps empty rows: "a\n\nb\n" gives "a", "" and "b". Text after the last
// line feed is dropped, so an unfinished last line does not count as a row.
std::vector<std::string> rows_of(const std::string& transcript) {
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t lf; (lf = transcript.find('\n', start)) != std::string::npos; start = lf + 1) {
    rows.push_back(transcript.substr(start, lf - start));
  }
  return rows;
}

TEST(RunRecord, CompilerOutputLongerThanTheScreenIsAllThereAndThePanelStaysWhole) {
  // The heading is compared to the second, which needs a clock set from outside the program.
  if (!testing::have_faketime()) GTEST_SKIP() << "needs faketime";
  ScratchDir dir;
  testing::copy_fixture("board", dir);
  // The script stands in for the compiler: "${1%.*}" cuts the extension, so callers.mec is copied
  // to callers.bbs, and then it prints 31 numbered lines, more than the rows below the panel can
  // hold.
  use_compiler(dir,
               "cp \"$1\" \"${1%.*}.bbs\"\n"
               "i=1; while [ $i -le 31 ]; do echo \"compiler line $i\"; i=$((i + 1)); done\n");
  const auto result =
      run_program_binary(ProgramRun{dir.path(), {"kestrin.cfg"}, {"LC_ALL=C"}, "2026-03-14 21:30:02"});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.heading, "2026-03-14 21:30:02 kestrin kestrin.cfg");
  EXPECT_FALSE(result.scrolled.empty()) << "31 lines do not fit below the panel";

  const std::vector<std::string> screen = rows_of(result.transcript);
  // Stops the test before the fixed indexes and begin() + 5 below could reach past the end. Rows 0
  // to 4 are the panel, and compiler output starts at row 5.
  ASSERT_GE(screen.size(), 6u);
  EXPECT_EQ(screen[0], "+" + std::string(78, '-') + "+");
  EXPECT_EQ(panel_text(result.transcript, 3), "Job completed in 0 seconds.");
  EXPECT_EQ(panel_text(result.transcript, 4), "CALLERS.MEC");
  EXPECT_EQ(screen[4], "+" + std::string(78, '-') + "+");
  // The lines that scrolled off come first and the rows still below the panel follow. Joined, they
  // must equal the 31 printed lines, so a line lost, doubled or out of order at the seam between
  // the two fails the test.
  std::vector<std::string> shown = result.scrolled;
  shown.insert(shown.end(), screen.begin() + 5, screen.end());
  std::vector<std::string> printed;
  for (int i = 1; i <= 31; ++i) printed.push_back("compiler line " + std::to_string(i));
  EXPECT_EQ(shown, printed);
}

TEST(RunRecord, OutsideAUtf8LocaleTheRecordIsPureAscii) {
  ScratchDir dir;
  testing::copy_fixture("board", dir);
  // A compiler that writes Latin-1, UTF-8, a sequence and a bell.
  use_compiler(dir,
               "cp \"$1\" \"${1%.*}.bbs\"\n"
               "printf 'caf\\351 na\\303\\257ve \\033[1mbold\\033[0m\\a\\n'\n");
  for (const char* locale : {"LC_ALL=C", "LANG=POSIX", "LANG="}) {
    SCOPED_TRACE(locale);
    // Without a new call the second run would find the last call listed already, as the day of
    // runs further down shows, and the row checked below would not be comparable.
    testing::append_next_call(dir);  // a call of its own for each run
    const auto result = run_program_binary(ProgramRun{dir.path(), {"kestrin.cfg"}, {locale}, ""});
    EXPECT_EQ(result.status, 0) << result.output;
    // Read as unsigned, a stray 0xE9 is reported as byte 233, not as a negative number where char
    // is signed. Tabs and carriage returns fail here too, since line feed is the one control
    // character let through.
    for (unsigned char b : result.output) {
      ASSERT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "byte " << int(b) << " in\n" << result.output;
    }
    const std::vector<std::string> screen = rows_of(result.transcript);
    // Row 5, the first below the panel, is checked byte by byte: octal 351 becomes "?", 303
    // becomes "+", 257 becomes "?", and the escape and the bell each become "?". The rest of the
    // sequence, such as "[1m", stays as plain text.
    ASSERT_GE(screen.size(), 6u);
    EXPECT_EQ(screen[1].substr(0, 2), "| ");
    EXPECT_EQ(screen[1].back(), '|');
    // Each byte is a PC character: 0xC3 draws a line, 0xAF has no ASCII form.
    EXPECT_EQ(screen[5], "caf? na+?ve ?[1mbold?[0m?");
  }
}

TEST(RunRecord, ALocaleNamedUtf8CountsEvenWhenItIsNotInstalled) {
  // The directory stays empty: asking for help with "/?" must succeed without a configuration
  // file.
  ScratchDir dir;
  const auto result =
      run_program_binary(ProgramRun{dir.path(), {"/?"}, {"LANG=xx_XX.UTF-8"}, ""});
  EXPECT_EQ(result.status, 0);
  // U+250C takes three bytes in UTF-8 (E2 94 8C), hence the length of 3 for one corner character.
  EXPECT_EQ(result.transcript.substr(0, 3), "\u250C") << result.output;
  EXPECT_NE(result.transcript.find("\u2502 KESTRIN 1.0 - "), std::string::npos);
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

TEST(OutcomeLine, SaysWhatTheRunDidAndItsExitStatus) {
  // An empty node, as Margit Olsen has in the second case, leaves out the whole "(node ...)" part.
  const ListedCall harold{"Harold Becker", "1"};
  // Each case names just the members it sets; the others keep their defaults. The status is
  // printed as passed in, not worked out from the result. The last cases fix what wins: with check
  // errors, their count replaces both the names and the stop sentence, while warnings are added
  // after a comma. One is singular, so "1 error" but "2 errors".
  const struct {
    RunResult result;
    int status;
    const char* line;
  } cases[] = {
      {{.listed = {harold}}, 0, "listed Harold Becker (node 1); exit status 0"},
      {{.listed = {{"Margit Olsen", ""}}}, 0, "listed Margit Olsen; exit status 0"},
      {{.listed = {harold, {"Margit Olsen", "2"}, {"Sample Caller", ""}}},
       0,
       "listed 3 calls: Harold Becker (node 1), Margit Olsen (node 2), Sample Caller; exit "
       "status 0"},
      {{.listed = {harold}, .checked = true},
       0,
       "checked: a run would list Harold Becker (node 1); exit status 0"},
      {{.nobody_listed = "caller excluded by EX"},
       0,
       "listed nobody: caller excluded by EX; exit status 0"},
      {{.stopped = "Can't find configuration file."},
       1,
       "stopped: Can't find configuration file.; exit status 1"},
      {{.listed = {harold}, .stopped = "The bulletin was not compiled."},
       1,
       "listed Harold Becker (node 1), then stopped: The bulletin was not compiled.; exit status "
       "1"},
      {{.other = "reset the variables"}, 0, "reset the variables; exit status 0"},
      // What -CHECK foresaw: an error is what the check did, a warning goes
      // with what it found.
      {{.listed = {harold}, .checked = true, .check_errors = 2, .check_warnings = 1},
       1,
       "checked: 2 errors and 1 warning found; exit status 1"},
      {{.checked = true, .stopped = "Check found errors: live runs would fail.",
        .nobody_listed = "caller excluded by EX", .check_errors = 1},
       1,
       "checked: 1 error found; exit status 1"},
      {{.listed = {harold}, .checked = true, .check_warnings = 2},
       0,
       "checked: a run would list Harold Becker (node 1), 2 warnings found; exit status 0"},
      {{.nobody_listed = "the last call is listed already", .check_warnings = 1},
       0,
       "listed nobody: the last call is listed already, 1 warning found; exit status 0"},
  };
  for (const auto& k : cases) EXPECT_EQ(outcome_line(k.result, k.status), k.line);
}

// How the run ended, as the end told it, becomes the last line's words.
TEST(RunResultAtTheEnd, TakesTheStopsSentenceOrWhyNobodyWasListed) {
  // For a failed run the message wins over the cause, the cause is used when the message is empty,
  // and a fixed sentence serves when both are. For a run that listed nobody the cause decides: the
  // first two cases share one message and still end in different lines.
  const struct {
    const char* message;
    const char* cause;
    Outcome outcome;
    // Matters for the completed cases here: their message and cause are both empty, so the mode
    // alone tells a reset from a new day.
    RunMode mode;
    const char* line;
  } cases[] = {
      {msg::no_caller, "the last user file names \"Sysop\", whom an EX statement excludes",
       Outcome::nobody_listed, RunMode::normal,
       "listed nobody: caller excluded by EX; exit status 0"},
      {msg::no_caller, "the last session in max.log has no caller line with a name",
       Outcome::nobody_listed, RunMode::normal,
       "listed nobody: no caller name in the session; exit status 0"},
      {msg::log_missing, "max.log is empty (error 63)", Outcome::failed, RunMode::normal,
       "stopped: Can't find the log file; path or filename is incorrect.; exit status 1"},
      // The new day's rewrite tells its cause alone; an unexpected error, nothing.
      {"", "write kestrin.dat.new: No space left on device (error 61)", Outcome::failed,
       RunMode::normal,
       "stopped: write kestrin.dat.new: No space left on device (error 61); exit status 1"},
      {"", "", Outcome::failed, RunMode::normal,
       "stopped: an error that no step expected; exit status 1"},
      {"", "", Outcome::completed, RunMode::reset, "reset the variables; exit status 0"},
      {"", "", Outcome::completed, RunMode::new_day, "began the day's bulletin; exit status 0"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    // A fresh run for each case, so that no result settled earlier carries over.
    testing::TestRun t;
    t.context.told_message = k.message;
    t.context.told_cause = k.cause;
    t.run.mode = k.mode;
    // Reads the told message and cause through the run, so both must be set before this call.
    settle_run_result(t.run, k.outcome);
    EXPECT_EQ(outcome_line(t.run.result, exit_status_of(k.outcome)), k.line);
  }
}

// A listing stays in the line when the run stops after its commit (and
// goes when the run stopped before it); -CHECK lists nothing, and says what
// a run would list.
TEST(RunResultAtTheEnd, KeepsTheCallsListed) {
  // The commit flag is left as it starts, so the call put in the list must vanish from the line
  // when the run fails.
  testing::TestRun before;
  before.run.call.caller_name = "Harold Becker";
  before.run.result.listed.push_back(listed_call(before.run.call, before.run.settings));
  before.context.told_message = msg::not_compiled;
  settle_run_result(before.run, Outcome::failed);
  EXPECT_EQ(outcome_line(before.run.result, 1),
            "stopped: The bulletin was not compiled.; exit status 1");

  testing::TestRun t;
  t.run.call.caller_name = "Harold Becker";
  // The blanks around the node are trimmed: " 1 " is shown as "(node 1)".
  t.run.settings.nd = " 1 ";
  t.run.result.listed.push_back(listed_call(t.run.call, t.run.settings));
  // This flag, not set in the run above, is what makes settling keep the listing and say "then
  // stopped".
  t.context.committed = true;
  t.context.told_message = msg::not_compiled;
  settle_run_result(t.run, Outcome::failed);
  EXPECT_EQ(outcome_line(t.run.result, 1),
            "listed Harold Becker (node 1), then stopped: The bulletin was not compiled.; exit "
            "status 1");

  testing::TestRun check;
  check.run.call.caller_name = "Harold Becker";
  check.run.settings.node = 7;  // the run's node before ND's
  // The placeholder is filled from the settings' node, so the line says node 7.
  check.run.settings.nd = "{node}";
  check.context.dry_run = true;
  check.run.result.listed.push_back(listed_call(check.run.call, check.run.settings));
  settle_run_result(check.run, Outcome::completed);
  EXPECT_EQ(outcome_line(check.run.result, 0),
            "checked: a run would list Harold Becker (node 7); exit status 0");
}

// A run of a day as the after-call batch runs it, with standard output and
// standard error appended to one log.
struct LoggedRun {
  std::vector<std::string> arguments;
  // Changes the installation just before the run. It may be empty, and calling an empty
  // std::function throws, so the loop tests it first.
  std::function<void(const ScratchDir&)> before;
  const char* outcome;
};

void replace_in_config(const ScratchDir& dir, const std::string& from, const std::string& to) {
  std::string config = dir.read("kestrin.cfg");
  config.replace(config.find(from), from.size(), to);
  dir.write("kestrin.cfg", config);
}

// The log cut into runs at their headings.
std::vector<std::vector<std::string>> runs_of(const std::string& log) {
  // Anchored at the start of the line and beginning with the date, so a failure's line, which
  // starts with "kestrin:", does not open a new run.
  static const std::regex heading("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} kestrin");
  std::vector<std::vector<std::string>> runs;
  for (const std::string& line : rows_of(log)) {
    if (std::regex_search(line, heading)) runs.emplace_back();
    // Lines ahead of the first heading get an entry of their own; they are kept, and the count of
    // runs then comes out one too high.
    if (runs.empty()) runs.emplace_back();
    runs.back().push_back(line);
  }
  return runs;
}

TEST(RunRecord, ADayOfRunsInOneLogShowsEachRunsHeadingOutcomeAndExitStatusInOrder) {
  ScratchDir dir;
  testing::copy_fixture("board", dir);
  const auto next_call = [](const ScratchDir& d) { testing::append_next_call(d); };
  // The order matters, since all runs share one installation and each edit stays for the runs
  // after it. The second run adds no call and so finds the first one's listed already.
  const LoggedRun day[] = {
      {{"kestrin.cfg"}, {}, "listed Sample Caller (node 1); exit status 0"},
      {{"kestrin.cfg"}, {}, "listed nobody: the last call is listed already; exit status 0"},
      {{"-CHECK", "kestrin.cfg"},
       next_call,
       "checked: a run would list Sample Caller (node 1); exit status 0"},
      {{"kestrin.cfg"},
       [](const ScratchDir& d) { replace_in_config(d, "-EXSysop", "-EXsample caller"); },
       "listed nobody: caller excluded by EX; exit status 0"},
      {{"kestrin.cfg"},
       [&](const ScratchDir& d) {
         // Undoes the previous run's edit, whose text must be there to be found; otherwise the
         // caller would still be excluded and the compile never reached.
         replace_in_config(d, "-EXsample caller", "-EXSysop");
         replace_in_config(d, "-MCsh mecca.sh", "-MCmecca");
         next_call(d);
       },
       // The call counts once the listing is saved; the compile comes after.
       "listed Sample Caller (node 1), then stopped: The bulletin was not compiled.; exit status "
       "1"},
      {{"-RESET", "kestrin.cfg"}, {}, "reset the variables; exit status 0"},
  };
  const std::string log = dir.file("kestrin.log");
  for (const LoggedRun& run : day) {
    if (run.before) run.before(dir);
    ProgramRun how{dir.path(), run.arguments, {"LC_ALL=C"}, ""};
    how.log_file = log;
    run_program_binary(how);
  }
  const auto runs = runs_of(dir.read("kestrin.log"));
  // Has to hold before the loop indexes both lists by the same n and before runs[4] is read.
  ASSERT_EQ(runs.size(), std::size(day)) << dir.read("kestrin.log");
  std::vector<std::string> failed_lines;
  for (size_t n = 0; n < runs.size(); ++n) {
    const std::vector<std::string>& run = runs[n];
    std::string arguments;
    for (const std::string& a : day[n].arguments) arguments += " " + a;
    // These runs use the real clock, so the 19 characters of date and time are skipped and the
    // rest is compared.
    EXPECT_EQ(run.front().substr(19), " kestrin" + arguments);
    EXPECT_EQ(run.back(), day[n].outcome);
    for (const std::string& line : run) {
      // With position 0, rfind matches at the start of the line only, so the name inside a heading
      // is not counted.
      if (line.rfind("kestrin:", 0) == 0) failed_lines.push_back(line);
    }
  }
  // The failure's line stands in its run, right before the outcome, dated
  // as the run's heading, so that one grep finds every failed run and when.
  const std::vector<std::string>& failed = runs[4];
  // Keeps size() - 2 from wrapping round on a run of fewer than two lines.
  ASSERT_GE(failed.size(), 2u);
  EXPECT_EQ(failed[failed.size() - 2],
            "kestrin: " + failed.front().substr(0, 19) +
                " The bulletin was not compiled. CALLERS.BBS: /bin/sh could not run \"mecca "
                "callers.mec\" (status 127)");
  // Just one failure line in the whole log: the runs that listed nobody, checked or reset must not
  // write one.
  EXPECT_EQ(failed_lines, std::vector<std::string>{failed[failed.size() - 2]});
}

}  // namespace
}  // namespace kestrin
