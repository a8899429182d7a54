// -CHECK: the whole run for the log's last call with every change kept in
// memory. It shows the entry the call would add and ends as a real run
// would end, with its sentence, its cause and its exit status, but leaves
// every file and every directory as it was and runs no compiler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/fault_moments.h"
#include "support/file_tree.h"
#include "support/fixtures.h"
#include "support/state_run.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::BoardState;
using testing::ScratchDir;
using testing::TestRun;
namespace fs = std::filesystem;

// The rows below the panel up to the last one written, each as the console
// shows it.
std::vector<std::string> rows_below_panel(const Console& console) {
  std::vector<std::string> rows;
  for (int row = 6; row <= screen_rows; ++row) rows.push_back(row_text(console, row));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// Lines as the 80 columns of the console show them: a longer one goes on
// in the next row.
std::vector<std::string> as_rows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    for (size_t at = 0; at == 0 || at < line.size(); at += screen_columns) {
      std::string row = line.substr(at, screen_columns);
      rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
  }
  return rows;
}

// The lines of the entry of a bulletin that holds one, after its header.
std::vector<std::string> entry_lines_of(const std::string& bulletin, size_t header, size_t entry) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bulletin.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bulletin.substr(start, end - start));
  }
  return {lines.begin() + static_cast<long>(header),
          lines.begin() + static_cast<long>(header + entry)};
}

// A whole run with the file table as the program sets it up: the listings
// of the directories it reads are kept for the run, the dry run's own
// changes in them.
int run_as_program(TestRun& t, const std::vector<std::string>& arguments = {}) {
  keep_listings(t.files);
  return testing::run_board(t, arguments);
}

void copy_demo(const ScratchDir& dir) {
  fs::copy(fs::path(KESTRIN_SOURCE_DIR) / "demo", dir.path(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TEST(DryRun, OnTheDemoShowsTheCallersEntryAndLeavesEveryFileAsItWas) {
  TestRun real;
  copy_demo(real.dir);
  ASSERT_EQ(run_as_program(real), 0);
  // daily.scr: 4 header lines, an entry of 2 lines.
  const std::vector<std::string> entry = entry_lines_of(real.dir.read("callers.mec"), 4, 2);
  ASSERT_NE(entry.front().find("Sample Caller"), std::string::npos) << entry.front();

  TestRun check;
  copy_demo(check.dir);
  const auto before = testing::tree_of(check.dir.path());
  EXPECT_EQ(run_as_program(check, {"-CHECK"}), 0);
  EXPECT_EQ(testing::tree_of(check.dir.path()), before) << "a file or a directory was changed";
  EXPECT_EQ(testing::status_line(check.console), msg::check_completed);
  EXPECT_EQ(testing::file_line(check.console), "CALLERS.MEC");
  std::vector<std::string> expected{"The entry this call would add to callers.mec:"};
  for (const std::string& row : as_rows(entry)) expected.push_back(row);
  expected.push_back("The bulletin would then be compiled with: sh mecca.sh callers.mec");
  expected.push_back("Left out, and so at their defaults: HI (no history), KD (no bulletins kept).");
  EXPECT_EQ(rows_below_panel(check.console), expected);
}

// A call listed already: a dry run says so, and whether a run would compile.
TEST(DryRun, ForACallListedAlreadyEndsAsARunWouldAndChangesNothing) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::fresh));
  ASSERT_EQ(testing::run_board(t), 0);
  fs::remove(t.dir.file("callers.bbs"));
  const auto before = testing::tree_of(t.dir.path());
  TestRun check;  // a file table of its own, in t's directory
  testing::CurrentDir in_place(t.dir.path());
  EXPECT_EQ(run_as_program(check, {"-check"}), 0);
  EXPECT_EQ(testing::status_line(check.console), msg::listed_already);
  EXPECT_EQ(row_text(check.console, 6) + " " + row_text(check.console, 7),
            "the session at byte 195 of max.log is in callers.mec already; a run would "
            "compile it, as callers.bbs is missing or older, with: sh mecca.sh callers.mec");
  EXPECT_EQ(testing::tree_of(t.dir.path()), before);
}

// What a run that ended after saving its listing left to do is done in
// memory too, and the dry run goes on from there.
TEST(DryRun, FinishesALeftReplacementInMemoryOnly) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::same_day));
  // The plan's rename first, then the real one, after the listing is saved.
  EXPECT_EQ(testing::run_board(t, {}, testing::fail_nth_on_file(FileOp::rename, "callers2.mec",
                                                                2, err::permission_denied)),
            1);
  const auto before = testing::tree_of(t.dir.path());
  TestRun check;  // same directory: t's, which is current
  testing::CurrentDir in_place(t.dir.path());
  EXPECT_EQ(run_as_program(check, {"-CHECK"}), 0);
  EXPECT_EQ(row_text(check.console, 6).rfind("the run before ended before it had made all its "
                                              "changes:",
                                              0),
            0u)
      << row_text(check.console, 6);
  EXPECT_EQ(testing::status_line(check.console), msg::listed_already);
  EXPECT_EQ(testing::tree_of(t.dir.path()), before);
}

void set_statement(const ScratchDir& dir, const std::string& key, const std::string& value) {
  std::string config = dir.read("kestrin.cfg");
  const size_t at = config.find("-" + key);
  config.replace(at, config.find("\r\n", at) - at, "-" + key + value);
  dir.write("kestrin.cfg", config);
}

void replace_in(const ScratchDir& dir, const std::string& name, const std::string& from,
                const std::string& to) {
  std::string bytes = dir.read(name);
  bytes.replace(bytes.find(from), from.size(), to);
  dir.write(name, bytes);
}

struct BrokenSetup {
  const char* name;
  std::function<void(const ScratchDir&)> make;
  const char* message;
  int status = 1;
  std::vector<std::string> arguments = {};  // after -CHECK, and of the run
};

void PrintTo(const BrokenSetup& c, std::ostream* out) { *out << c.name; }

const std::string entry_line =
    "[CLN10004][NME10013][CTY10011][LON10008][LOF10008][MNS10005][DLO01004]";

// The broken setups a sysop meets, each with the sentence that ends a run
// on it. The compiler's own failures are not among them: a dry run runs no
// compiler.
const BrokenSetup setups[] = {
    {"MissingConfiguration", [](const ScratchDir&) {}, msg::config_missing, 1, {"nope.cfg"}},
    {"ScValueTooLongForItsListFile",
     [](const ScratchDir& d) { set_statement(d, "SC", std::string(127, 's')); },
     msg::config_missing},
    {"UnicodeCharacterThatCodePage437Lacks",
     [](const ScratchDir& d) { replace_in(d, "kestrin.cfg", "Test installation", "Test \u2014 board"); },
     nullptr},
    {"TooFewStatements",
     [](const ScratchDir& d) {
       replace_in(d, "kestrin.cfg", "-ND1\r\n", "");
       replace_in(d, "kestrin.cfg", "-EXSysop\r\n", "");
     },
     msg::statement_count},
    // A typo in the configuration never passes in silence.
    {"MistypedStatementKey",
     [](const ScratchDir& d) { replace_in(d, "kestrin.cfg", "-OUcallers", "-UOcallers"); },
     "Line 9: -UO is no statement KESTRIN knows."},
    {"MistypedControlFileKey",
     [](const ScratchDir& d) { replace_in(d, "kestrin.cfg", "-CF", "-FC"); },
     "Line 10: -FC is no statement KESTRIN knows."},
    {"StatementGivenTwice",
     [](const ScratchDir& d) { d.write("kestrin.cfg", d.read("kestrin.cfg") + "-OUother\r\n"); },
     "Line 14: -OU is given twice, and only one can count."},
    {"OuNamingADirectory",
     [](const ScratchDir& d) {
       fs::create_directory(d.file("misc"));
       set_statement(d, "OU", "misc");
     },
     "Line 9: -OU names a directory, not a file."},
    {"LgInADirectoryThatDoesNotExist",
     [](const ScratchDir& d) { set_statement(d, "LG", "logs/max.log"); },
     "Line 8: -LG names a file in a directory that does not exist."},
    {"OuLeftOut", [](const ScratchDir& d) { replace_in(d, "kestrin.cfg", "-OUcallers\r\n", ""); },
     msg::statement_count},
    {"DirectoryNamedLikeTheDataFile",
     [](const ScratchDir& d) { fs::create_directory(d.file("kestrin.dat")); },
     "Line 7: -DT names a directory, not a file."},
    {"RotationIndexBelowAHalf",
     [](const ScratchDir& d) { d.write("kestrin.dat", testing::record_file_bytes({"", "", "-3"})); },
     msg::bad_data_file},
    {"ScreenFileMissing", [](const ScratchDir& d) { set_statement(d, "SC", "nosuch"); },
     msg::screen_missing},
    {"LastUserFileMissing", [](const ScratchDir& d) { set_statement(d, "LU", "nosuch.bbs"); },
     msg::last_user_unreadable},
    {"ControlFileIsAFifo",
     [](const ScratchDir& d) { ::mkfifo(d.file("kestrin.ctl").c_str(), 0644); },
     msg::control_not_regular},
    {"DirectoryNamedLikeTheBulletin",
     [](const ScratchDir& d) { fs::create_directory(d.file("callers.mec")); },
     "Line 9: -OU names a directory, not a file."},
    {"DirectoryNamedLikeTheNewBulletin",
     [](const ScratchDir& d) { fs::create_directory(d.file("callers2.mec")); },
     msg::cannot_create_output},
    {"FormatFileMissing", [](const ScratchDir& d) { set_statement(d, "FM", "nosuch"); },
     msg::bad_format_file},
    {"LogMissing", [](const ScratchDir& d) { set_statement(d, "LG", "nosuch.log"); },
     msg::log_missing},
    {"EmptyLog", [](const ScratchDir& d) { d.write("max.log", ""); }, msg::log_missing},
    {"ScreenFileShorterThanItsCounts",
     [](const ScratchDir& d) { replace_in(d, "day.scr", "TOP\r\n2\r\n1\r\n1", "TOP\r\n2\r\n1\r\n9"); },
     msg::screen_lines},
    {"ScreenHeadWithACountOf0",
     [](const ScratchDir& d) { replace_in(d, "day.scr", "TOP\r\n2", "TOP\r\n0"); },
     msg::screen_head},
    {"PrefixWithoutClosingBracket",
     [](const ScratchDir& d) { replace_in(d, "day.scr", entry_line, "[NME10013][-(no end"); },
     msg::prefix_bracket},
    {"SuffixWithoutClosingBracket",
     [](const ScratchDir& d) { replace_in(d, "day.scr", entry_line, "[NME10013][+(no end"); },
     msg::suffix_bracket},
    {"FillWithoutClosingBracket",
     [](const ScratchDir& d) { replace_in(d, "day.scr", entry_line, "[NME10013][=.no end"); },
     msg::fill_bracket},
    // The ends that list nobody by design end a dry run as a run: status 0.
    {"LogWithoutSession",
     [](const ScratchDir& d) { d.write("max.log", ": 14 Mar 17:40:11 MAX  Caller at 2400 bps\r\n"); },
     msg::no_session, 0},
    {"CallerExcluded", [](const ScratchDir& d) { set_statement(d, "EX", "Sample Caller"); },
     msg::no_caller, 0},
    {"CallerExcludedWithBlanksAroundTheName",
     [](const ScratchDir& d) { set_statement(d, "EX", " Sample Caller "); }, msg::no_caller, 0},
    {"CallerExcludedByALineWithBlanksBeforeTheDash",
     [](const ScratchDir& d) { replace_in(d, "kestrin.cfg", "-EXSysop", "  -EXSample Caller"); },
     msg::no_caller, 0},
    {"ControlFileVetoes", [](const ScratchDir& d) { d.write("kestrin.ctl", "0\r\n1\r\n"); },
     msg::vetoed, 0},
};

class BrokenSetups : public ::testing::TestWithParam<BrokenSetup> {};

TEST_P(BrokenSetups, EndTheDryRunAsTheyEndARunAndChangeNothing) {
  const BrokenSetup& c = GetParam();
  TestRun real;
  testing::copy_fixture("board", real.dir);
  c.make(real.dir);
  const int status = run_as_program(real, c.arguments);
  EXPECT_EQ(status, c.status);
  if (c.message != nullptr) {
    EXPECT_EQ(testing::status_line(real.console), c.message);
  }

  TestRun check;
  testing::copy_fixture("board", check.dir);
  c.make(check.dir);
  const auto before = testing::tree_of(check.dir.path());
  std::vector<std::string> arguments{"-CHECK"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  EXPECT_EQ(run_as_program(check, arguments), status);
  EXPECT_EQ(testing::status_line(check.console), testing::status_line(real.console));
  EXPECT_EQ(testing::file_line(check.console), testing::file_line(real.console));
  // The same cause; above it a run may show what its compiler wrote (a day
  // begun by a run that lists nobody is compiled), which a dry run does not run.
  const std::vector<std::string> checked = rows_below_panel(check.console);
  const std::vector<std::string> ran = rows_below_panel(real.console);
  ASSERT_LE(checked.size(), ran.size()) << "the cause";
  EXPECT_TRUE(std::equal(checked.begin(), checked.end(), ran.end() - checked.size()))
      << "the cause";
  EXPECT_EQ(testing::tree_of(check.dir.path()), before) << "a file or a directory was changed";
}

INSTANTIATE_TEST_SUITE_P(EveryStop, BrokenSetups, ::testing::ValuesIn(setups),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrin
