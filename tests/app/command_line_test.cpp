/*
 * Checks how the words of a call become a run's mode, configuration file name, node and early
 * answers. Tables of cases feed one parsing function or a related pair, and the loops add the
 * arguments to a failure's message. Answers meant for standard output and error are caught through
 * pipes, so their exact bytes and status can be compared in-process. The last test passes a help
 * request to the whole run and reads the text back from the console rows.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "app/run_sequence.h"
#include "support/test_run.h"
#include "system/services.h"

namespace kestrin {
namespace {

// For a help row, mode and config_file_name are placeholders: the loop goes on to the next case
// before comparing them.
struct CommandLineCase {
  std::vector<std::string> arguments;
  bool help;
  RunMode mode;
  const char* config_file_name;
};

// Short names that keep each row of the table on one line.
constexpr RunMode normal = RunMode::normal, reset = RunMode::reset, check = RunMode::check,
                  new_day = RunMode::new_day;

// The words are joined with blanks into one line, so order and spacing matter. A mode word counts
// only at the start, after leading blanks, in either case; elsewhere it stays part of the file
// name, as in "MY.CFG -RESET". One character after the mode word is dropped as the separator:
// "-CHECKx.cfg" loses its x and leaves ".CFG". A given name is upper-cased, while the default
// stays in lower case.
const CommandLineCase command_line_cases[] = {
    {{}, false, normal, "kestrin.cfg"},
    {{"/?"}, true, normal, ""},
    {{"-?"}, true, normal, ""},
    {{"?"}, true, normal, ""},
    {{"? "}, false, normal, "?"},  // a trailing blank makes it a file name
    {{"/?", "x"}, false, normal, "/? X"},
    {{"-reset"}, false, reset, "kestrin.cfg"},
    {{"-ReSeT", "my.cfg"}, false, reset, "MY.CFG"},
    {{"", "", "-reset", "/bbs/k.cfg"}, false, reset, "/BBS/K.CFG"},
    {{"-RESETmy.cfg"}, false, reset, "Y.CFG"},  // the seventh character is dropped
    {{"-RESETx"}, false, reset, ""},
    {{"-RESET", "", "", "a.cfg", ""}, false, reset, "A.CFG"},
    {{"my.cfg", "-reset"}, false, normal, "MY.CFG -RESET"},
    {{"c:\\max\\Kestrin.Cfg"}, false, normal, "C:\\MAX\\KESTRIN.CFG"},
    {{"-check"}, false, check, "kestrin.cfg"},
    {{"-Check", "/bbs/node2.cfg"}, false, check, "/BBS/NODE2.CFG"},
    {{"-CHECKx.cfg"}, false, check, ".CFG"},
    {{"node2.cfg", "-check"}, false, normal, "NODE2.CFG -CHECK"},
    {{"-newday"}, false, new_day, "kestrin.cfg"},
    {{"-NewDay", "/bbs/node2.cfg"}, false, new_day, "/BBS/NODE2.CFG"},
    {{"-NEWDAYx.cfg"}, false, new_day, ".CFG"},
    {{"-NEWDA"}, false, normal, "-NEWDA"},
};

TEST(CommandLine, HelpResetCheckNewDayAndConfigurationFileName) {
  for (const CommandLineCase& c : command_line_cases) {
    // A fresh run for each case, since apply_command_line writes into t.names and a name set by
    // one case would otherwise carry over to the next.
    testing::TestRun t;
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const Text line = command_line_text(c.arguments);
    EXPECT_EQ(is_help_request(line), c.help);
    if (c.help) continue;
    EXPECT_EQ(apply_command_line(t.names, line), c.mode);
    EXPECT_EQ(t.names.config_file_name, c.config_file_name);
    // The data and log file names keep their defaults whatever the mode or configuration file
    // name.
    EXPECT_EQ(t.names.data_file_name, "kestrin.dat");
    EXPECT_EQ(t.names.log_file_name, "c:\\max\\max.log");
  }
}

// Here word is the argument that decided the kind, exactly as typed, and empty when no option was
// found.
struct OptionCase {
  std::vector<std::string> arguments;
  OptionKind kind;
  const char* word;
};

TEST(CommandLine, OptionsAreMinusHAndWordsBeginningWithTwoDashesFirstOneCounts) {
  // Unlike the mode words, these options are case-sensitive: "-H" is no option at all and "--HELP"
  // is an unknown one. Position does not matter, but the first option decides, so "--bogus" before
  // "--help" gives unknown.
  const OptionCase cases[] = {
      {{}, OptionKind::none, ""},
      {{"kestrin.cfg"}, OptionKind::none, ""},
      {{"-reset", "my.cfg"}, OptionKind::none, ""},
      {{"/?"}, OptionKind::none, ""},  // the DOS help request is the command line's
      {{"-H"}, OptionKind::none, ""},
      {{"-help"}, OptionKind::none, ""},
      {{"-h"}, OptionKind::help, "-h"},
      {{"--help"}, OptionKind::help, "--help"},
      {{"--version"}, OptionKind::version, "--version"},
      {{"--bogus"}, OptionKind::unknown, "--bogus"},
      {{"--HELP"}, OptionKind::unknown, "--HELP"},
      {{"--"}, OptionKind::unknown, "--"},
      {{"my.cfg", "--version"}, OptionKind::version, "--version"},
      {{"-reset", "-h"}, OptionKind::help, "-h"},
      {{"--bogus", "--help"}, OptionKind::unknown, "--bogus"},
      {{"--version", "--bogus"}, OptionKind::version, "--version"},
  };
  for (const OptionCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const Option option = first_option(c.arguments);
    EXPECT_EQ(option.kind, c.kind);
    EXPECT_EQ(option.word, c.word);
    // Help has to be the deciding option: for "--bogus --help" this expects false although the
    // help word is present.
    EXPECT_EQ(asks_for_help(c.arguments), c.kind == OptionKind::help);
  }
}

// The node an after-call batch or wrapper gives, taken out of the words
// that make the command line.
TEST(CommandLine, NodeIsTakenWhereverItStandsAndAMalformedOneIsAUsageError) {
  // A node of -1 means none was taken. The word after -NODE is removed from rest even when it is
  // no valid number, so "256" does not end up in the file name. The flag malformed sticks: "-NODE
  // 1 -NODE 2" gives node 2 and is still malformed. "-NODE2" is a different word and stays in
  // rest.
  const struct {
    std::vector<std::string> arguments;
    int node;
    bool malformed;
    std::vector<std::string> rest;
  } cases[] = {
      {{"kestrin.cfg"}, -1, false, {"kestrin.cfg"}},
      {{"-NODE", "2", "kestrin.cfg"}, 2, false, {"kestrin.cfg"}},
      {{"-check", "-node", "10", "k.cfg"}, 10, false, {"-check", "k.cfg"}},
      {{"k.cfg", "-Node", "255"}, 255, false, {"k.cfg"}},
      {{"-NODE", "0"}, 0, false, {}},
      {{"-NODE"}, -1, true, {}},
      {{"-NODE", "256", "k.cfg"}, -1, true, {"k.cfg"}},
      {{"-NODE", "x", "k.cfg"}, -1, true, {"k.cfg"}},
      {{"-NODE", "-1"}, -1, true, {}},
      {{"-NODE", "1", "-NODE", "2"}, 2, true, {}},
      {{"-NODE2", "k.cfg"}, -1, false, {"-NODE2", "k.cfg"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    const NodeArgument taken = take_node_argument(c.arguments);
    EXPECT_EQ(taken.node, c.node) << shown;
    EXPECT_EQ(taken.malformed, c.malformed) << shown;
    EXPECT_EQ(taken.rest, c.rest) << shown;
  }
}

TEST(CommandLine, ProgramNameIsTheLastPartOfHowItWasCalled) {
  // An empty last part, as in "/bbs/", falls back to "kestrin", and so does a null pointer.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/kestrin", "kestrin"}, {"./kes", "kes"},    {"kestrin", "kestrin"},
      {"", "kestrin"},                 {"/bbs/", "kestrin"}, {nullptr, "kestrin"},
  };
  for (const auto& [called, name] : cases) {
    EXPECT_EQ(program_name_of(called), name) << (called != nullptr ? called : "(none)");
  }
}

// What answer_early_option writes to standard output and error, and returns.
struct Answer {
  // The value is -1 when nothing was answered, as for a call without options or with -h.
  int status;
  std::string out, err;
};

// Reads until end of file or an error, which for a non-blocking pipe includes having no data yet,
// then closes fd; the caller must not use it again.
std::string drained(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  ::close(fd);
  return bytes;
}

// With out_fd given, the answer goes there instead of into the pipe, so out comes back empty; that
// descriptor stays open and is the caller's to close.
Answer answer_of(const std::vector<std::string>& arguments, int out_fd = -1) {
  int out[2], err[2];
  // Nothing reads the pipes until the answer is complete. Being non-blocking, a full pipe makes a
  // write fail instead of hanging the test.
  if (pipe2(out, O_NONBLOCK) != 0 || pipe2(err, O_NONBLOCK) != 0) std::abort();
  Answer answer;
  answer.status = answer_early_option(arguments, "kes", out_fd >= 0 ? out_fd : out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  // By now both write ends are closed, so the reads end with end of file after the last byte.
  answer.out = drained(out[0]);
  answer.err = drained(err[0]);
  return answer;
}

TEST(CommandLine, VersionAndUnknownOptionsAreAnsweredBeforeARun) {
  const Answer version = answer_of({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kestrin 1.0\n");
  EXPECT_EQ(version.err, "");

  const Answer unknown = answer_of({"kestrin.cfg", "--bogus"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err,
            "kes: unknown option '--bogus'\n"
            "usage: kes [-h | --help | --version] [-NODE n] [-RESET | -CHECK | -NEWDAY] "
            "[configfile]\n");

  const Answer node = answer_of({"-NODE", "300", "kestrin.cfg"});
  EXPECT_EQ(node.status, 2);
  EXPECT_EQ(node.out, "");
  // Compares the first line alone, up to the line break.
  EXPECT_EQ(node.err.substr(0, node.err.find('\n')),
            "kes: -NODE takes one node number from 0 to 255");

  // The first element spells out its type because the list's element type is deduced from it; a
  // bare braced list gives nothing to deduce from. The help options belong here too: they are left
  // to the run itself, which draws the help on the console.
  for (const std::vector<std::string>& run : {std::vector<std::string>{},
                                              {"-h"}, {"--help"}, {"-reset", "k.cfg"}}) {
    const Answer none = answer_of(run);
    EXPECT_EQ(none.status, -1);
    EXPECT_EQ(none.out + none.err, "");
  }
}

TEST(CommandLine, AVersionThatCannotBeWrittenIsAFailure) {
  // Linux's /dev/full opens normally but refuses each write with ENOSPC, which gives a failing
  // standard output without filling a disk.
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  const Answer version = answer_of({"--version"}, full);
  ::close(full);
  // Status 1 sets a failed write apart from the usage errors, which give 2.
  EXPECT_EQ(version.status, 1);
  EXPECT_EQ(version.err, "kes: cannot write to standard output: No space left on device\n");
}

// The rows are fixed positions below the panel, so a line added to or taken from the help text
// shifts the numbers after it, and the final cursor row too.
TEST(CommandLine, HelpTextBelowThePanelNamesTheProgramAndTheExitStatuses) {
  testing::TestRun t;
  t.run.program_name = "kes";
  EXPECT_EQ(run_program(t.run, {"/?"}), 0);
  // These two bytes are the top left corner and horizontal line of a box in code page 437.
  EXPECT_EQ(row_text(t.console, 1).substr(0, 2), "\xDA\xC4") << "the panel stays in place";
  EXPECT_EQ(row_text(t.console, 6), "");
  EXPECT_EQ(row_text(t.console, 7),
            "Syntax: kes [-NODE n] [-RESET | -CHECK | -NEWDAY] [configfile]");
  EXPECT_EQ(row_text(t.console, 8), "");
  EXPECT_EQ(row_text(t.console, 10), "                       default is KESTRIN.CFG");
  EXPECT_EQ(row_text(t.console, 14), "                       reset.");
  EXPECT_EQ(row_text(t.console, 15), "        Use '-CHECK' to try the setup on the last call:");
  EXPECT_EQ(row_text(t.console, 17),
            "        Use '-NEWDAY' to begin the day before its first call.");
  EXPECT_EQ(row_text(t.console, 18), "        -NODE n        the node (task) the run is for");
  EXPECT_EQ(row_text(t.console, 19),
            "        -h, --help     show this text (so do /?, -? and ?); --version");
  // Fifteen characters reach just past the status digit, so the wording after it may change
  // without touching this test.
  EXPECT_EQ(row_text(t.console, 20).substr(0, 15), "Exit status: 0 ");
  EXPECT_EQ(row_text(t.console, 23).substr(0, 15), "             1 ");
  EXPECT_EQ(row_text(t.console, 24), "             2  an unknown option or a malformed -NODE");
  // The text ends on row 24, and its last line break leaves the cursor at the start of row 25.
  EXPECT_EQ(t.console.row, 25);
  EXPECT_EQ(t.console.column, 1);
}

}  // namespace
}  // namespace kestrin
