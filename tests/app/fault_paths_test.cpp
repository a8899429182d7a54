// Every way a whole run ends when the file layer refuses one operation, and
// every check that ends it, on a copy of the test installation: the sentence
// on the status line, the file on the file line, where the cursor is left,
// the exit status, and that the bulletin and the data file come through
// whole: the bulletin the old one or the one a run without the fault writes,
// the data file ten readable records.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/fault_moments.h"
#include "support/state_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::BoardState;
using testing::ScratchDir;
using testing::TestRun;

// Which operation fails: the nth of its kind on the file (0: every one).
struct Fault {
  FileOp op = FileOp::open;
  const char* file = nullptr;  // nullptr: no fault, the case is made by `change`
  int nth = 1;
  int error = 0;
};

struct Cursor {
  int row = 0, column = 0;  // 0: where the compiler's output left it
  bool operator==(const Cursor&) const = default;
};

enum class Bulletin {
  old,      // callers.mec as it was before the run, byte for byte
  rebuilt,  // as a run without the fault writes it
  absent,   // removed, as the reset and a new day do
  empty,    // of length 0
};

enum class Data {
  unchanged,   // the data file as it was before the run
  remembered,  // its ten records as they were, the session examined remembered after them
  reset,      // today's date, empty indexes and Screen file, totals of 0
  sound,      // ten readable records
  rebuilt,    // as a run without the fault leaves it
};

struct FaultCase {
  const char* name;
  BoardState state = BoardState::same_day;
  std::vector<std::string> arguments = {};
  Fault fault = {};
  void (*change)(const ScratchDir&) = nullptr;  // applied to the installation after `state`
  void (*adjust)(Run&) = nullptr;               // applied to the Run before it starts
  const char* message = nullptr;
  const char* file_line = nullptr;
  Cursor cursor = {6, 11};
  int status = 1;
  Bulletin bulletin = Bulletin::old;
  Data data = Data::unchanged;
  std::optional<BoardState> rebuilt_from = {};  // the run without the fault; default `state`
  const char* row6 = nullptr;                   // row 6: a note shown there
  const char* cause = nullptr;                  // below the panel: what a check found
  void (*also)(const ScratchDir&) = nullptr;    // further checks of the installation
};

// gtest names a case by this, not by its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const char* const completed = "Job completed in 0 seconds.";

// A line of a file of the installation replaced by another.
void replace_line(const ScratchDir& dir, const std::string& name, const std::string& from,
                  const std::string& to) {
  std::string bytes = dir.read(name);
  const size_t at = bytes.find(from + "\r\n");
  ASSERT_NE(at, std::string::npos) << from << " is not a line of " << name;
  bytes.replace(at, from.size(), to);
  dir.write(name, bytes);
}

const std::string entry_line =
    "[CLN10004][NME10013][CTY10011][LON10008][LOF10008][MNS10005][DLO01004]";

void control_file_vetoes(const ScratchDir& dir) { dir.write("kestrin.ctl", "0\r\n1\r\n"); }
void control_file_with_speed(const ScratchDir& dir) { dir.write("kestrin.ctl", "2400\r\n0\r\n"); }
void default_format_file(const ScratchDir& dir) { dir.write("kestrin.for", dir.read("day.for")); }
void log_without_session(const ScratchDir& dir) {
  dir.write("max.log", testing::crlf_lines({": 14 Mar 17:40:11 MAX  Caller at 2400 bps",
                                            ": 14 Mar 17:40:40 MAX  Caller dropped carrier"}));
}
// The sysop's own call, excluded by EX.
void sysop_last(const ScratchDir& dir) {
  dir.write("lastus01.bbs",
            "Sysop" + std::string(31, '\0') + "Springfield" + std::string(46, '\0'));
  std::string log = dir.read("max.log");
  for (size_t at; (at = log.find("Sample Caller")) != std::string::npos;) {
    log.replace(at, 13, "Sysop");
  }
  dir.write("max.log", log);
}
// A caller refused at logon: the last user file still names the caller before.
void stranger_refused(const ScratchDir& dir) {
  std::string log = dir.read("max.log");
  const std::string sign_off = "+ 14 Mar 18:12:20 MAX  Sample Caller off-line.";
  log.replace(log.rfind(sign_off), sign_off.size(), "! 14 Mar 18:12:20 MAX  Bad pwd \"x\"        ");
  dir.write("lastus01.bbs",
            "Earlier Caller" + std::string(22, '\0') + "Springfield" + std::string(46, '\0'));
  dir.write("max.log", log);
}
void header_count_zero(const ScratchDir& dir) { replace_line(dir, "day.scr", "2", "0"); }
void prefix_unclosed(const ScratchDir& dir) {
  replace_line(dir, "day.scr", entry_line, "[NME10013][-(no end");
}
void suffix_unclosed(const ScratchDir& dir) {
  replace_line(dir, "day.scr", entry_line, "[NME10013][+(no end");
}
void fill_unclosed(const ScratchDir& dir) {
  replace_line(dir, "day.scr", entry_line, "[NME10013][=.no end");
}
void two_statements_fewer(const ScratchDir& dir) {
  replace_line(dir, "kestrin.cfg", "-ND1", "");
  replace_line(dir, "kestrin.cfg", "-EXSysop", "");
}
// Not used up, and the stand-in named for it is created and removed.
void control_file_kept(const ScratchDir& dir) {
  EXPECT_EQ(dir.read("kestrin.ctl"), "2400\r\n0\r\n");
  EXPECT_FALSE(dir.exists("(bad()ks.(x)"));
}
void no_interpreter(Run& run) { run.context.comspec = "/nonexistent/command.com"; }
void no_new_data_file(const ScratchDir& dir) { EXPECT_FALSE(dir.exists("kestrin.dat.new")); }

constexpr int not_found = err::file_not_found, refused = err::permission_denied,
              access = err::path_file_access_error, full = err::disk_full,
              io = err::device_io_error;

const FaultCase cases[] = {
    // The configuration and its list files.
    {.name = "ConfigurationFileCannotBeOpened",
     .fault = {FileOp::open, "kestrin.cfg", 1, not_found},
     .message = msg::config_missing,
     .file_line = "KESTRIN.CFG"},
    // A stop names the file that failed, whichever trap is armed.
    {.name = "ListFileCannotBeWritten",
     .fault = {FileOp::write, "scr.(x)", 1, full},
     .message = msg::cannot_write_lists,
     .file_line = "SCR.(X)"},
    {.name = "TooFewStatements",
     .change = two_statements_fewer,
     .message = msg::statement_count,
     .file_line = "KESTRIN.CFG",
     .cause = "kestrin.cfg holds 10 statements, 11 are needed; not given: ND, EX"},

    // The data file and the day's pick.
    {.name = "DataFileCannotBeOpened",
     .fault = {FileOp::open, "kestrin.dat", 1, refused},
     .message = msg::bad_data_file,
     .file_line = "KESTRIN.DAT"},
    {.name = "DataFileRecordCannotBeRead",
     .fault = {FileOp::read, "kestrin.dat", 3, io},
     .message = msg::bad_data_file,
     .file_line = "KESTRIN.DAT"},
    {.name = "ScreenListCannotBeRead",
     .fault = {FileOp::read, "scr.(x)", 1, io},
     .message = msg::bad_data_file,
     .file_line = "KESTRIN.DAT"},

    // The reset: its log check and save stop it, its five steps do not.
    {.name = "ResetLogCannotBeOpened",
     .arguments = {"-RESET"},
     .fault = {FileOp::open, "max.log", 1, err::path_not_found},
     .message = msg::log_missing,
     .file_line = "MAX.LOG"},
    {.name = "ResetSaveRefused",
     .arguments = {"-RESET"},
     .fault = {FileOp::write, "kestrin.dat.new", 1, full},
     .message = msg::bad_data_file,
     .file_line = "KESTRIN.DAT",
     .data = Data::sound},
    {.name = "ResetStep1EmptyingTheBulletin",
     .arguments = {"-RESET"},
     .fault = {FileOp::open, "callers.mec", 1, refused},
     .message = msg::all_reset,
     .file_line = "KESTRIN.CFG",
     .cursor = {6, 1},
     .status = 0,
     .bulletin = Bulletin::absent,
     .data = Data::reset},
    {.name = "ResetStep2EmptyingTheCompiledBulletin",
     .arguments = {"-RESET"},
     .fault = {FileOp::open, "callers.bbs", 1, refused},
     .message = msg::all_reset,
     .file_line = "KESTRIN.CFG",
     .cursor = {6, 1},
     .status = 0,
     .bulletin = Bulletin::absent,
     .data = Data::reset},
    {.name = "ResetStep3EmptyingTheControlFile",
     .arguments = {"-RESET"},
     .fault = {FileOp::open, "kestrin.ctl", 1, refused},
     .message = msg::all_reset,
     .file_line = "KESTRIN.CFG",
     .cursor = {6, 1},
     .status = 0,
     .bulletin = Bulletin::absent,
     .data = Data::reset},
    {.name = "ResetStep4RemovingTheBulletin",
     .arguments = {"-RESET"},
     .fault = {FileOp::remove, "callers.mec", 1, access},
     .message = msg::all_reset,
     .file_line = "KESTRIN.CFG",
     .cursor = {6, 1},
     .status = 0,
     .bulletin = Bulletin::empty,
     .data = Data::reset},
    {.name = "ResetStep5RemovingTheControlFile",
     .arguments = {"-RESET"},
     .fault = {FileOp::remove, "kestrin.ctl", 1, access},
     .message = msg::all_reset,
     .file_line = "KESTRIN.CFG",
     .cursor = {6, 1},
     .status = 0,
     .bulletin = Bulletin::absent,
     .data = Data::reset},

    // The Screen file and the caller.
    {.name = "ScreenFileCannotBeOpened",
     .fault = {FileOp::open, "day.scr", 1, not_found},
     .message = msg::screen_missing,
     .file_line = "DAY.SCR"},
    {.name = "LastUserFileCannotBeOpened",
     .fault = {FileOp::open, "lastus01.bbs", 1, refused},
     .message = msg::last_user_unreadable,
     .file_line = "LASTUS01.BBS"},
    {.name = "LastUserRecordCannotBeRead",
     .fault = {FileOp::read, "lastus01.bbs", 1, io},
     .message = msg::last_user_unreadable,
     .file_line = "LASTUS01.BBS"},
    {.name = "ExclusionListCannotBeRead",
     .fault = {FileOp::read, "exc.(x)", 1, io},
     .message = msg::last_user_unreadable,
     .file_line = "LASTUS01.BBS"},
    {.name = "ControlFileVetoes",
     .change = control_file_vetoes,
     .message = msg::vetoed,
     .file_line = "KESTRIN.CTL",
     .status = 0,
     .cause = "line 2 of kestrin.ctl is \"1\": this caller is not to be listed"},
    {.name = "ControlFileCannotBeReadAndTheRunGoesOn",
     .fault = {FileOp::read, "kestrin.ctl", 1, io},
     .change = control_file_with_speed,
     .message = completed,
     .file_line = "CALLERS.MEC",
     .cursor = {},
     .status = 0,
     .bulletin = Bulletin::rebuilt,
     .data = Data::rebuilt,
     .also = control_file_kept},

    // The bulletin's day.
    {.name = "ScreenChangedBulletinCannotBeEmptied",
     .state = BoardState::screen_changed,
     .fault = {FileOp::open, "callers.mec", 1, refused},
     .message = msg::cannot_create_output,
     .file_line = "CALLERS.MEC"},
    {.name = "MissingBulletinCannotBeCreated",
     .state = BoardState::no_bulletin,
     .fault = {FileOp::open, "callers.mec", 2, refused},
     .message = msg::cannot_create_output,
     .file_line = "CALLERS.MEC",
     .bulletin = Bulletin::absent},
    // The fresh start is the run's plan: refused, nothing of it is made.
    {.name = "FreshStartSaveRefused",
     .state = BoardState::no_bulletin,
     .fault = {FileOp::write, "kestrin.dat.new", 1, full},
     .message = msg::bad_data_file,
     .file_line = "KESTRIN.DAT",
     .bulletin = Bulletin::absent},
    // A bulletin that is there but cannot be read is kept, not started afresh.
    {.name = "BulletinThatCannotBeOpenedIsKept",
     .fault = {FileOp::open, "callers.mec", 1, refused},
     .message = msg::cannot_create_output,
     .file_line = "CALLERS.MEC"},
    // The data file is read once; its next opening (by its save) refused
    // stops the run with every file as it was.
    {.name = "DataFileRereadRefusedKeepsTheBulletin",
     .fault = {FileOp::open, "kestrin.dat", 2, refused},
     .message = msg::bad_data_file,
     .file_line = "KESTRIN.DAT"},
    // A new day is made whole or not at all: the day before's bulletin stays.
    {.name = "NewDayRemovalRefusedStops",
     .state = BoardState::new_day,
     .fault = {FileOp::remove, "callers.mec", 1, access},
     .message = msg::cannot_create_output,
     .file_line = "CALLERS.MEC"},
    // Not tried again: the number and its cause alone tell the stop, the
    // status line still shows the reading of the configuration.
    {.name = "NewDayRewriteRefusedShowsItsNumberAndStops",
     .state = BoardState::new_day,
     .fault = {FileOp::write, "kestrin.dat.new", 1, full},
     .message = msg::reading_configuration,
     .file_line = "KESTRIN.CFG",
     .cursor = {7, 1},
     .row6 = "write kestrin.dat.new: Disk full (error 61)"},

    // The Format file.
    {.name = "FormatFileFallsBackToTheDefault",
     .fault = {FileOp::open, "day.for", 1, not_found},
     .change = default_format_file,
     .message = completed,
     .file_line = "CALLERS.MEC",
     .cursor = {},
     .status = 0,
     .bulletin = Bulletin::rebuilt,
     .data = Data::rebuilt},
    {.name = "FormatLineReadAgainAfterTheFallback",
     .fault = {FileOp::read, "day.for", 2, io},
     .change = default_format_file,
     .message = completed,
     .file_line = "CALLERS.MEC",
     .cursor = {},
     .status = 0,
     .bulletin = Bulletin::rebuilt,
     .data = Data::rebuilt},
    // The sysop's Format file, which failed first, is named.
    {.name = "FormatFileAndDefaultBothMissing",
     .fault = {FileOp::open, "day.for", 1, not_found},
     .message = msg::bad_format_file,
     .file_line = "DAY.FOR"},

    // The log scan. The log's first opening, length and two reads are the
    // early look at its last session.
    {.name = "LogCannotBeOpened",
     .fault = {FileOp::open, "max.log", 2, refused},
     .message = msg::log_missing,
     .file_line = "MAX.LOG"},
    {.name = "LogLengthCannotBeTaken",
     .fault = {FileOp::length, "max.log", 2, io},
     .message = msg::log_missing,
     .file_line = "MAX.LOG"},
    {.name = "LogCannotBeRead",
     .fault = {FileOp::read, "max.log", 3, io},
     .message = msg::log_missing,
     .file_line = "MAX.LOG"},
    // No answer is guessed: a call the look could not find listed would be
    // listed a second time.
    {.name = "EarlyLookThatFailsStops",
     .fault = {FileOp::open, "max.log", 1, refused},
     .message = msg::log_missing,
     .file_line = "MAX.LOG"},
    {.name = "LogWithoutSession",
     .change = log_without_session,
     .message = msg::no_session,
     .file_line = "MAX.LOG",
     .cursor = {5, 1},
     .status = 0,
     .cause = "max.log holds no session start (\" MAX  Begin, \")"},
    {.name = "CallerExcluded",
     .change = sysop_last,
     .message = msg::no_caller,
     .file_line = "MAX.LOG",
     .cursor = {6, 1},
     .status = 0,
     .data = Data::sound,
     .cause = "the last user file names \"Sysop\", whom an EX statement excludes"},
    {.name = "CallerRefusedAtLogon",
     .change = stranger_refused,
     .message = msg::not_logged_on,
     .file_line = "MAX.LOG",
     .cursor = {6, 1},
     .status = 0,
     .data = Data::remembered,
     .cause = "\"Sample Caller\" of the session at byte 629 of max.log did not log on: the last "
              "user file lastus01.bbs names \"Earlier Caller\", the caller before"},

    // The rebuild.
    {.name = "ScreenHeadCannotBeRead",
     .fault = {FileOp::read, "day.scr", 1, io},
     .message = msg::screen_lines,
     .file_line = "DAY.SCR",
     .data = Data::sound},
    {.name = "TemplateLineCannotBeRead",
     .fault = {FileOp::read, "day.scr", 6, io},
     .message = msg::screen_lines,
     .file_line = "DAY.SCR",
     .data = Data::sound},
    {.name = "ScreenHeadWithACountOf0",
     .change = header_count_zero,
     .message = msg::screen_head,
     .file_line = "DAY.SCR",
     .cursor = {6, 1},
     .data = Data::sound,
     .cause = "lines 2 to 4 of day.scr give 0 header, 1 entry and 1 footer lines; none may be 0"},
    {.name = "PrefixWithoutClosingBracket",
     .change = prefix_unclosed,
     .message = msg::prefix_bracket,
     .file_line = "DAY.SCR",
     .cursor = {5, 1},
     .data = Data::sound,
     .cause = "line 7 of day.scr: the \"[-\" has no \"-]\" after the field [NME10013]"},
    {.name = "SuffixWithoutClosingBracket",
     .change = suffix_unclosed,
     .message = msg::suffix_bracket,
     .file_line = "DAY.SCR",
     .cursor = {5, 1},
     .data = Data::sound,
     .cause = "line 7 of day.scr: the \"[+\" has no \"+]\" after the field [NME10013]"},
    {.name = "FillWithoutClosingBracket",
     .change = fill_unclosed,
     .message = msg::fill_bracket,
     .file_line = "DAY.SCR",
     .cursor = {5, 1},
     .data = Data::sound,
     .cause = "line 7 of day.scr: the \"[=\" has no \"=]\" after the field [NME10013]"},
    // The file line names the file that failed.
    {.name = "NewBulletinCannotBeCreated",
     .fault = {FileOp::open, "callers2.mec", 1, refused},
     .message = msg::cannot_create_output,
     .file_line = "CALLERS2.MEC",
     .data = Data::sound},
    // The day's entries are kept: an unreadable old bulletin is no missing one.
    {.name = "OldBulletinCannotBeReadIsKept",
     .fault = {FileOp::read, "callers.mec", 1, io},
     .message = msg::cannot_create_output,
     .file_line = "CALLERS.MEC",
     .data = Data::sound},
    // Nor is one that a look found there and whose opening answers "not
    // found": the look decides.
    {.name = "OldBulletinOpeningNotFoundIsKept",
     .fault = {FileOp::open, "callers.mec", 2, not_found},
     .message = msg::cannot_create_output,
     .file_line = "CALLERS.MEC"},
    {.name = "FirstEntryWayNewBulletinCannotBeCreated",
     .state = BoardState::empty_bulletin,
     .fault = {FileOp::open, "callers2.mec", 2, refused},
     .message = msg::cannot_create_output,
     .file_line = "CALLERS2.MEC",
     .data = Data::sound},
    {.name = "ListFileCannotBeRemovedAtTheEnd",
     .fault = {FileOp::remove, "scr.(x)", 1, access},
     .message = msg::cannot_write_lists,
     .file_line = "SCR.(X)",
     .data = Data::sound},
    {.name = "NewBulletinCannotBeFinished",
     .fault = {FileOp::close, "callers2.mec", 1, full},
     .message = msg::cannot_write_bulletin,
     .file_line = "CALLERS2.MEC",
     .data = Data::sound},
    {.name = "NewBulletinCannotTakeItsName",
     .fault = {FileOp::rename, "callers2.mec", 1, refused},
     .message = msg::cannot_write_bulletin,
     .file_line = "CALLERS.MEC",
     .data = Data::sound},
    // The listing is saved with the new bulletin: refused, neither changes.
    {.name = "ListingCannotBeSaved",
     .fault = {FileOp::write, "kestrin.dat.new", 1, full},
     .message = msg::bad_data_file,
     .file_line = "KESTRIN.DAT",
     .also = no_new_data_file},
    {.name = "ListingCannotTakeTheDataFilesName",
     .fault = {FileOp::rename, "kestrin.dat.new", 1, refused},
     .message = msg::bad_data_file,
     .file_line = "KESTRIN.DAT",
     .also = no_new_data_file},
    {.name = "CompilerCannotBeStarted",
     .adjust = no_interpreter,
     .message = msg::screen_lines,
     .file_line = "DAY.SCR",
     .bulletin = Bulletin::rebuilt,
     .data = Data::rebuilt},
};

// The case's fault, counting its refusals: a case whose fault never came
// would prove nothing.
FaultHook hook_of(const Fault& fault, int& refusals) {
  if (fault.file == nullptr) return {};
  FaultHook refuse = testing::fail_nth_on_file(fault.op, fault.file, fault.nth, fault.error);
  return [refuse, &refusals](FileOp op, const std::string& path) {
    const int error = refuse(op, path);
    if (error != 0) ++refusals;
    return error;
  };
}

std::optional<std::string> bulletin_in(const ScratchDir& dir) {
  if (!dir.exists("callers.mec")) return std::nullopt;
  return dir.read("callers.mec");
}

// The installation of the case, brought into its state and changed.
bool prepare(TestRun& t, const FaultCase& c, BoardState state) {
  if (!testing::prepare_board(t, state)) return false;
  if (c.change != nullptr) c.change(t.dir);
  return !::testing::Test::HasFatalFailure();
}

struct Reference {
  std::optional<std::string> bulletin;
  std::string data;
  Cursor cursor;
};

// The same run without the fault, for the cases that end as it does.
Reference run_without_fault(const FaultCase& c) {
  if (c.bulletin != Bulletin::rebuilt && c.data != Data::rebuilt && c.cursor != Cursor{}) return {};
  TestRun t;
  if (!prepare(t, c, c.rebuilt_from.value_or(c.state))) return {};
  testing::run_board(t, c.arguments, {}, c.adjust);
  return {bulletin_in(t.dir), t.dir.read("kestrin.dat"), {t.console.row, t.console.column}};
}

std::vector<std::string> reset_records() {
  return {"03-14-1994", "", "", "", " 0", " 0", " 0", " 0", " 0", " 0"};
}

class FaultPaths : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultPaths, EndsWithItsMessageAndLeavesTheBulletinAndTheDataFileWhole) {
  const FaultCase& c = GetParam();
  const Reference reference = run_without_fault(c);
  TestRun t;
  ASSERT_TRUE(prepare(t, c, c.state));
  const std::optional<std::string> old_bulletin = bulletin_in(t.dir);
  const std::string old_data = t.dir.read("kestrin.dat");

  int refusals = 0;
  EXPECT_EQ(testing::run_board(t, c.arguments, hook_of(c.fault, refusals), c.adjust), c.status);
  if (c.fault.file != nullptr) {
    EXPECT_EQ(refusals, 1) << "the fault came " << refusals << " times";
  }
  EXPECT_EQ(testing::status_line(t.console), c.message);
  EXPECT_EQ(testing::file_line(t.console), c.file_line);
  const Cursor cursor{t.console.row, t.console.column};
  EXPECT_EQ(cursor, c.cursor == Cursor{} ? reference.cursor : c.cursor)
      << "cursor at row " << cursor.row << ", column " << cursor.column;
  if (c.row6 != nullptr) {
    EXPECT_EQ(row_text(t.console, 6), c.row6);
  }
  // Every stop tells its cause below the panel.
  const bool stopped = c.message != completed && c.message != std::string(msg::all_reset);
  if (stopped && c.row6 == nullptr) {
    std::string cause;
    for (int row = 6; row <= screen_rows && !row_text(t.console, row).empty(); ++row) {
      cause += (cause.empty() ? "" : " ") + row_text(t.console, row);
    }
    EXPECT_FALSE(cause.empty()) << "no cause below the panel";
    if (c.cause != nullptr) {
      EXPECT_EQ(cause, c.cause);
    }
  }

  const std::optional<std::string> bulletin = bulletin_in(t.dir);
  switch (c.bulletin) {
    case Bulletin::old:
      ASSERT_TRUE(old_bulletin.has_value());
      EXPECT_EQ(bulletin, old_bulletin);
      break;
    case Bulletin::rebuilt:
      ASSERT_TRUE(reference.bulletin.has_value());
      EXPECT_EQ(bulletin, reference.bulletin);
      break;
    case Bulletin::absent:
      EXPECT_FALSE(bulletin.has_value());
      break;
    case Bulletin::empty:
      EXPECT_EQ(bulletin, std::string());
      break;
  }

  const std::string data = t.dir.read("kestrin.dat");
  EXPECT_EQ(testing::data_file_problem(data), "");
  if (c.data == Data::unchanged) {
    EXPECT_EQ(data, old_data);
  }
  if (c.data == Data::remembered) {
    EXPECT_EQ(testing::ten_records(data), testing::ten_records(old_data));
    EXPECT_NE(data, old_data) << "the session is not remembered";
  }
  if (c.data == Data::rebuilt) {
    // The listing memory after them names the log and the bulletin by their
    // paths, which are the reference run's own.
    EXPECT_EQ(testing::ten_records(data), testing::ten_records(reference.data));
  }
  if (c.data == Data::reset) {
    EXPECT_EQ(testing::record_texts(data), reset_records());
  }
  if (c.also != nullptr) c.also(t.dir);
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, FaultPaths, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Another run holds the lock all the time this one waits for it.
TEST(RunLockEnds, LockHeldByAnotherRunStopsAfterTheWait) {
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, BoardState::same_day));
  const std::string old_bulletin = t.dir.read("callers.mec");
  const std::string old_data = t.dir.read("kestrin.dat");
  const int other = ::open(t.dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  const int status =
      testing::run_board(t, {}, {}, [](kestrin::Run& run) { run.lock_wait_seconds = 0.1; });
  ::close(other);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(testing::status_line(t.console), msg::lock_busy);
  EXPECT_EQ(testing::file_line(t.console), "KESTRIN.DAT");
  EXPECT_EQ(row_text(t.console, 6),
            "another run has held the lock on the directory of kestrin.dat for 0.1 seconds");
  EXPECT_EQ(t.console.row, 6);
  EXPECT_EQ(t.console.column, 11);
  EXPECT_EQ(t.dir.read("callers.mec"), old_bulletin);
  EXPECT_EQ(t.dir.read("kestrin.dat"), old_data);
}

}  // namespace
}  // namespace kestrin
