/*
 * Runs the program's reset on a scratch installation and compares the data file, bulletin, control
 * file and log with what they held before. ResetRun sets up the files and holds the run; a test
 * may then damage a file, take one away or make a file operation fail before it starts the reset.
 * The data file is rewritten before the bulletin is touched, so a failure there leaves the
 * bulletin in place, while a failure in a later removal does not stop the reset.
 */
#include "core/reset.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/run_sequence.h"
#include "core/messages.h"
#include "support/board_runs.h"
#include "support/state_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::record_file_bytes;

// The ten records after a reset: the date of the run, three empty texts and six zeros, each
// written with a leading blank.
const std::vector<std::string> reset_records = {"03-14-1994", "",   "",   "",   " 0",
                                                " 0",         " 0", " 0", " 0", " 0"};

// An installation in the middle of a day: bulletin, compiled bulletin,
// control file and log in place, the data file full.
struct ResetRun {
  // The constructor's body uses data_before and log_before, although they are declared further
  // down: members get their initial values before the body runs.
  explicit ResetRun(const testing::Installation& setup = {}) {
    testing::install(t.dir, setup);
    t.dir.write("state.DAT", data_before);
    t.dir.write("bulletin.mec", "old entries\r\n");
    t.dir.write("bulletin.bbs", "compiled");
    t.dir.write("ctl.txt", testing::crlf_lines({"2400", "0"}));
    t.dir.write("max.log", log_before);
  }

  // Sets the request directly instead of passing -reset on a command line, so the option's parsing
  // has no part in tests that use this.
  int reset() {
    t.run.reset_requested = true;
    return testing::run_to_date_text(t.run);
  }

  // A finished reset leaves the cursor at row 6, column 1, whereas a stop by a trap leaves it at
  // column 11; the column helps to tell the two apart.
  void expect_reset_report() {
    EXPECT_EQ(testing::status_line(t.console), msg::all_reset);
    EXPECT_EQ(testing::file_line(t.console), "KESTRIN.CFG");
    EXPECT_EQ(t.console.row, 6);
    EXPECT_EQ(t.console.column, 1);
  }

  // Every one of the first ten records differs from its reset value, so one that the reset missed
  // would show. "extra" is record 11, past those ten.
  const std::string data_before = record_file_bytes(
      {"03-13-1994", "day2.scr", " 2", " 2", " 120", " 30", " 4", " 1", " 9", " 95", "extra"});
  const std::string log_before = "+ 13 Mar 18:00:01 MAX  Begin, v2.01\r\n";
  testing::TestRun t;
};

TEST(Reset, ClearsTheVariablesAndRemovesTheBulletin) {
  ResetRun r;
  EXPECT_EQ(run_program(r.t.run, {"-reset"}), 0);
  r.expect_reset_report();
  // Records 1 to 10 reset; the note of the reset's changes after them.
  EXPECT_EQ(testing::ten_records(r.t.dir.read("state.DAT")),
            testing::ten_records(record_file_bytes(reset_records, r.data_before)));
  // The two bulletins are treated differently: bulletin.mec is deleted, while bulletin.bbs stays
  // as an empty file.
  EXPECT_FALSE(r.t.dir.exists("bulletin.mec"));
  ASSERT_TRUE(r.t.dir.exists("bulletin.bbs"));
  EXPECT_EQ(r.t.dir.read("bulletin.bbs"), "");
  EXPECT_FALSE(r.t.dir.exists("ctl.txt"));
  EXPECT_EQ(r.t.dir.read("max.log"), r.log_before) << "the log is only read";
  EXPECT_TRUE(r.t.dir.exists("scr.(x)")) << "the list files are left as they are";
  EXPECT_TRUE(r.t.dir.exists("for.(x)"));
  EXPECT_TRUE(r.t.dir.exists("exc.(x)"));
}

TEST(Reset, CompletesWhenFilesAreMissing) {
  struct Case {
    const char* what;
    testing::Installation setup;
    bool bulletin_there;
  };
  testing::Installation no_control_file;
  no_control_file.cf = "";
  testing::Installation new_log;
  new_log.lg = "logs\\new.log";
  const Case cases[] = {
      {"a configuration without a control file name", no_control_file, true},
      {"no bulletin and no control file", {}, false},
      {"a log file not yet written, in an existing directory", new_log, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRun r(c.setup);
    // The control file is gone in all three cases, also where the configuration still names it;
    // the bulletin is taken away in the second case alone.
    std::filesystem::remove(r.t.dir.file("ctl.txt"));
    if (!c.bulletin_there) std::filesystem::remove(r.t.dir.file("bulletin.mec"));
    // The directory has to exist for the new log's case, since a log named in a missing directory
    // stops the run, as the next test shows.
    std::filesystem::create_directory(r.t.dir.file("logs"));
    EXPECT_EQ(r.reset(), 0);
    r.expect_reset_report();
    EXPECT_EQ(testing::ten_records(r.t.dir.read("state.DAT")),
              testing::ten_records(record_file_bytes(reset_records, r.data_before)));
    EXPECT_FALSE(r.t.dir.exists("bulletin.mec"));
    EXPECT_EQ(r.t.dir.read("bulletin.bbs"), "");
    EXPECT_FALSE(r.t.dir.exists("ctl.txt"));
    if (c.setup.lg == new_log.lg) {
      // The binary open creates the missing log empty.
      ASSERT_TRUE(r.t.dir.exists("logs/new.log"));
      EXPECT_EQ(r.t.dir.read("logs/new.log"), "");
    }
  }
}

// Seen as the configuration is read, by the statement that names the log.
TEST(Reset, LogInAMissingDirectoryStopsBeforeAnythingIsReset) {
  testing::Installation setup;
  setup.lg = "nodir\\max.log";
  ResetRun r(setup);
  EXPECT_EQ(r.reset(), 1);
  EXPECT_EQ(testing::status_line(r.t.console),
            "Line 7: -LG names a file in a directory that does not exist.");
  EXPECT_EQ(testing::file_line(r.t.console), "KESTRIN.CFG");
  EXPECT_EQ(r.t.console.row, 6);
  EXPECT_EQ(r.t.console.column, 11);
  EXPECT_EQ(r.t.dir.read("state.DAT"), r.data_before);
  EXPECT_EQ(r.t.dir.read("bulletin.mec"), "old entries\r\n");
  EXPECT_TRUE(r.t.dir.exists("ctl.txt"));
}

// The stop names the data file, not the log of the trap armed then.
TEST(Reset, DataFileThatCannotBeWrittenStopsNamingIt) {
  ResetRun r;
  // The fault function is asked about file operations and answers with the error to raise, or 0 to
  // let the operation go on. The new contents go to state.DAT.new first, so failing that write
  // catches the reset before the data file itself changes.
  r.t.files.fault = [](FileOp op, const std::string& path) {
    return op == FileOp::write && path.ends_with("state.DAT.new") ? err::disk_full : 0;
  };
  EXPECT_EQ(r.reset(), 1);
  EXPECT_EQ(testing::status_line(r.t.console), msg::bad_data_file);
  EXPECT_EQ(testing::file_line(r.t.console), "STATE.DAT");
  // The bulletin is still there because its removal comes after the write that failed.
  EXPECT_TRUE(r.t.dir.exists("bulletin.mec"));
}

// The data file faults that stop a normal run with "Bad data file
// specified." are what a reset is there to cure.
TEST(Reset, CuresADataFileWithABadRotationIndexOrScreenFileName) {
  std::string damaged_name = record_file_bytes({"03-13-1994", "day2.scr", " 2", " 2"});
  damaged_name[128] = '\xff';  // record 2 claims 255 bytes, more than a record holds
  const std::pair<const char*, std::string> cases[] = {
      {"Screen index 0.4", record_file_bytes({"03-14-1994", "day1.scr", "0.4", " 1"})},
      {"Format index -3", record_file_bytes({"03-14-1994", "day1.scr", " 1", "-3"})},
      {"Screen file name cut short by a damaged length", damaged_name},
  };
  for (const auto& [what, data] : cases) {
    SCOPED_TRACE(what);
    ResetRun r;
    r.t.dir.write("state.DAT", data);
    // Three runs follow on the same directory. The normal one must stop, which proves that the
    // file is really damaged; the reset repairs it; the last normal run must then get through.
    auto stopped = testing::next_run(r.t);
    EXPECT_EQ(testing::run_to_date_text(*stopped), 1);
    EXPECT_EQ(testing::status_line(r.t.console), msg::bad_data_file);

    auto reset = testing::next_run(r.t);
    EXPECT_EQ(run_program(*reset, {"-reset"}), 0);
    r.expect_reset_report();
    EXPECT_EQ(testing::record_texts(r.t.dir.read("state.DAT")), reset_records);
    EXPECT_FALSE(r.t.dir.exists("bulletin.mec"));

    auto next = testing::next_run(r.t);
    // Here -1 is the result of a run that reached the date text without ending, against 1 for a
    // stop and 0 for a finished reset.
    EXPECT_EQ(testing::run_to_date_text(*next), -1) << testing::status_line(r.t.console);
    EXPECT_EQ(next->names.screen_file_name, "day1.scr");
  }
}

TEST(Reset, AFailingRemovalStepIsPassedOver) {
  ResetRun r;
  // Only the deletion fails. The bulletin is emptied in a separate step before it, so what remains
  // is a file without contents.
  r.t.files.fault = [](FileOp op, const std::string& path) {
    return op == FileOp::remove && path.ends_with("bulletin.mec") ? err::path_file_access_error : 0;
  };
  EXPECT_EQ(r.reset(), 0);
  r.expect_reset_report();
  EXPECT_EQ(r.t.dir.read("bulletin.mec"), "") << "emptied, then not deleted";
  EXPECT_FALSE(r.t.dir.exists("ctl.txt")) << "the step after the failure still ran";
}

}  // namespace
}  // namespace kestrin
