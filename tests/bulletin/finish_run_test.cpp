#include "bulletin/finish_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bulletin/bulletin_rebuild.h"
#include "bulletin/elapsed_time.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "core/run_commit.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/record_access.h"
#include "support/processes.h"
#include "support/run_end.h"
#include "support/state_run.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

std::string base_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// A run whose new bulletin is written: the old bulletin, "callers2.mec",
// the list files and a control file in the current directory, and the trap
// of the last template line armed.
class FinishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrin::Run& run = t.run;
    run.names.output_file_name = "bull.mec";
    run.names.compiled_file_name = "bull.bbs";
    run.names.screen_file_name = "day.scr";
    run.names.control_file_name = "ctl.txt";
    run.settings.mc = testing::write_stand_in_compiler(t.dir);
    run.start_time = 65550;  // 18:12:30
    t.now = {1994, 3, 14, 18, 12, 32, 53};
    t.dir.write("bull.mec", "old\r\n");
    t.dir.write(new_bulletin_file, "new\r\n");
    for (const char* list : {screen_list_file, format_list_file, exclusion_list_file}) {
      t.dir.write(list, "");
    }
    t.dir.write("ctl.txt", "2400\r\n");
    arm(run.context, Trap::screen_lines);
  }

  // A command interpreter that records what it was given and what the
  // bulletin held when it ran, compiles it and prints two lines.
  void use_recording_interpreter() {
    t.dir.write("fakecom",
                "#!/bin/sh\n"
                "printf '[%s]' \"$@\" > given.txt\n"
                "cat bull.mec > seen.mec\n"
                "cp bull.mec bull.bbs\n"
                "printf 'MECCA stand-in\\nwrote it\\n'\n");
    std::filesystem::permissions(t.dir.file("fakecom"), std::filesystem::perms::owner_all);
    t.context.comspec = t.dir.file("fakecom");
  }

  // As a run comes to its finish: its changes planned in memory from the
  // start, the new bulletin written through to the disk by the rebuild.
  int finish() {
    const FaultHook fault = std::move(t.files.fault);
    t.files.fault = nullptr;
    abandon_plan(t.files);  // a case before this one may have left its own
    const Text fresh = new_bulletin_of(t.run.settings, t.names);
    const std::string path = resolve_name(real_disk(), fresh).path;
    const bool written = std::filesystem::exists(path);
    std::string bytes;
    if (written) {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
      std::filesystem::remove(path);
    }
    begin_run_plan(t.context, t.names, fresh);
    if (written) {
      const FileId through = open_binary(t.files, fresh);
      write_block(t.files, through, bytes);
      close(t.files, through);
    }
    t.files.fault = fault;
    return testing::end_status_of(t.context, t.names, [&] {
      finish_run(t.context, t.run.settings, t.names, t.run.variables, {}, {}, t.run.start_time);
    });
  }

  testing::TestRun t;
};

TEST_F(FinishTest, ReplacesTheBulletinAndRunsTheCompilerOnIt) {
  use_recording_interpreter();
  t.run.settings.mc = " mecca";  // stored with a leading blank: handed on unchanged
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(t.dir.read("given.txt"), "[/C][ mecca bull.mec]");
  EXPECT_EQ(t.dir.read("seen.mec"), "new\r\n");
  EXPECT_EQ(t.dir.read("bull.mec"), "new\r\n");
  for (const char* gone :
       {new_bulletin_file, screen_list_file, format_list_file, exclusion_list_file, "ctl.txt"}) {
    EXPECT_FALSE(t.dir.exists(gone)) << gone;
  }
  EXPECT_EQ(row_text(t.console, 6), "MECCA stand-in");
  EXPECT_EQ(row_text(t.console, 7), "wrote it");
  EXPECT_EQ(testing::status_line(t.console), "Job completed in 2.53 seconds.");
  EXPECT_EQ(testing::file_line(t.console), "BULL.MEC");
  EXPECT_EQ(t.console.row, 8);  // where the compiler's output ended
  EXPECT_EQ(t.console.column, 1);
}

TEST_F(FinishTest, DeletesTheListFilesAndTheControlFileInOrderAndReplacesInOneStep) {
  std::vector<std::string> steps;
  t.files.fault = [&](FileOp op, const std::string& path) {
    if (op == FileOp::remove) steps.push_back("delete " + base_name(path));
    if (op == FileOp::rename) steps.push_back("rename " + base_name(path));
    return 0;
  };
  EXPECT_EQ(finish(), 0);
  ASSERT_GE(steps.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 4),
            (std::vector<std::string>{"delete for.(x)", "delete scr.(x)", "delete exc.(x)",
                                      "delete ctl.txt"}));
  for (const std::string& step : steps) EXPECT_NE(step, "delete bull.mec");
  EXPECT_EQ(t.dir.read("bull.mec"), "new\r\n");
}

// The order that lets a crash at any moment leave the call counted exactly
// when the bulletin lists it, or when the listing notes the new bulletin
// that the next run puts in place: the new bulletin whole on the disk, its
// name lasting; the rename planned (the plan's own rename and sync, which
// reach no disk); then the listing saved whole; then the rename made, and
// the directories it changed synced.
TEST_F(FinishTest, SavesTheListingBetweenTheNewBulletinOnDiskAndItsRename) {
  const std::vector<std::string> one_directory = {
      "sync callers2.mec",    "rename callers2.mec",    "sync .", "sync kestrin.dat.new",
      "rename kestrin.dat.new", "sync .", "rename callers2.mec", "sync ."};
  // Where the bulletin's directory is another, its entries are synced too
  // before the listing that counts on them.
  const std::vector<std::string> own_directory = {
      "sync misc/callers2.mec", "rename misc/callers2.mec", "sync misc/", "sync misc/",
      "sync kestrin.dat.new",   "rename kestrin.dat.new",   "sync .",     "rename misc/callers2.mec",
      "sync .",                 "sync misc/"};
  // The plan's steps name their files from the root.
  const auto in_test_dir = [&](const std::string& path) {
    const std::string root = t.dir.path() + "/";
    if (path.compare(0, root.size(), root) != 0) return path;
    return path.size() == root.size() ? std::string(".") : path.substr(root.size());
  };
  for (const auto* expected : {&one_directory, &own_directory}) {
    if (expected == &own_directory) {
      std::filesystem::create_directory(t.dir.file("misc"));
      t.dir.write("misc/bull.mec", "old\r\n");
      t.dir.write(std::string("misc/") + new_bulletin_file, "new\r\n");
      for (const char* list : {screen_list_file, format_list_file, exclusion_list_file}) {
        t.dir.write(list, "");
      }
      t.names.output_file_name = "misc/bull.mec";
      t.names.compiled_file_name = "misc/bull.bbs";
    }
    std::vector<std::string> steps;
    t.files.fault = [&](FileOp op, const std::string& path) {
      if (op == FileOp::sync) steps.push_back("sync " + in_test_dir(path));
      if (op == FileOp::rename) steps.push_back("rename " + in_test_dir(path));
      return 0;
    };
    ASSERT_EQ(finish(), 0);
    t.files.fault = nullptr;
    EXPECT_EQ(steps, *expected);
    EXPECT_EQ(testing::record_texts(t.dir.read("kestrin.dat"), 12)[11].substr(0, 10),
              "plan-move ")
        << "the listing notes the new bulletin's move";
  }
}

TEST_F(FinishTest, UsesUpAControlFileThatCouldNotBeRead) {
  t.names.control_file_name = "(bad()ks.(x)";
  EXPECT_EQ(finish(), 0);
  EXPECT_FALSE(t.dir.exists("(bad()ks.(x)"));
  EXPECT_TRUE(t.dir.exists("ctl.txt"));  // not the configured one
}

TEST_F(FinishTest, LeavesTheCursorBelowThePanelWhenTheCompilerIsSilent) {
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(t.console.row, 6);
  EXPECT_EQ(t.console.column, 1);
  EXPECT_FALSE(t.console.cursor_visible);
  const Cell& cell = t.console.cells[5][0];
  EXPECT_EQ(cell.ch, ' ');
  EXPECT_EQ(cell.fg, 0);
  EXPECT_EQ(cell.bg, 0);
}

TEST_F(FinishTest, AFailingRenameKeepsTheOldBulletin) {
  t.files.fault = [](FileOp op, const std::string& path) {
    return op == FileOp::rename && base_name(path) == new_bulletin_file ? err::permission_denied
                                                                        : 0;
  };
  EXPECT_EQ(finish(), 1);
  // The stop names the file that failed, not the Screen file of the trap:
  // a rename's target.
  EXPECT_EQ(testing::status_line(t.console), msg::cannot_write_bulletin);
  EXPECT_EQ(testing::file_line(t.console), "BULL.MEC");
  EXPECT_EQ(t.dir.read("bull.mec"), "old\r\n");
  EXPECT_EQ(t.dir.read(new_bulletin_file), "new\r\n");
}

TEST_F(FinishTest, AMissingListFileStopsWithTheOldBulletinInPlace) {
  std::filesystem::remove(t.dir.file(exclusion_list_file));
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::cannot_write_lists);
  EXPECT_EQ(testing::file_line(t.console), "EXC.(X)");
  EXPECT_EQ(t.dir.read("bull.mec"), "old\r\n");
  EXPECT_EQ(t.dir.read(new_bulletin_file), "new\r\n");
}

// A Screen file whose counts are all below 1 expands no template line, so
// the rebuild ends under the first-entry way's output trap or the old
// bulletin's trap; under the latter a missing file went on and ran the
// finish again.
TEST_F(FinishTest, ArmsTheScreenLinesTrapWhateverTheRebuildLeftArmed) {
  for (Trap left : {Trap::output, Trap::old_bulletin}) {
    SetUp();
    std::filesystem::remove(t.dir.file(exclusion_list_file));
    arm(t.context, left);
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(testing::status_line(t.console), msg::cannot_write_lists);
    EXPECT_EQ(t.dir.read("bull.mec"), "old\r\n");
  }
}

// Every way a compiler can leave callers without the new bulletin ends the
// run with its own sentence, the .bbs on the file line and the cause below
// the compiler's output; the bulletin source stays replaced, so the next
// run compiles it again.
TEST_F(FinishTest, ACompilerThatDidNotCompileStopsTheRunWithItsCause) {
  const struct {
    const char* what;
    const char* mc;
    bool old_compiled;  // a bull.bbs of an earlier run is there
    const char* cause;
  } cases[] = {
      {"missing", "no-such-mecca", false,
       "/bin/sh could not run \"no-such-mecca bull.mec\" (status 127)"},
      {"not executable", "./bull.mec", false,
       "/bin/sh could not run \"./bull.mec bull.mec\" (status 126)"},
      {"failing", "sh -c 'exit 3'", false, "\"sh -c 'exit 3' bull.mec\" ended with status 3"},
      {"killed", "exec sh -c 'kill -TERM $$'", false,
       "\"exec sh -c 'kill -TERM $$' bull.mec\" was ended by signal 15 (Terminated)"},
      {"writing nothing", "true", false, "\"true bull.mec\" wrote no bull.bbs"},
      {"leaving the old one", "true", true,
       "bull.bbs is unchanged since before \"true bull.mec\" ran"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    t.console = Console{};
    if (c.old_compiled) t.dir.write("bull.bbs", "yesterday");
    t.run.settings.mc = c.mc;
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(testing::status_line(t.console), msg::not_compiled);
    EXPECT_EQ(testing::file_line(t.console), "BULL.BBS");
    const int cause_row = t.console.row - 1;
    EXPECT_EQ(row_text(t.console, cause_row), c.cause);
    EXPECT_EQ(t.console.column, 1);
    EXPECT_EQ(t.dir.read("bull.mec"), "new\r\n");
    EXPECT_FALSE(t.dir.exists(new_bulletin_file));
  }
}

TEST_F(FinishTest, TheCompilersOwnWordsStayAboveTheCause) {
  t.run.settings.mc = "no-such-mecca";
  EXPECT_EQ(finish(), 1);
  EXPECT_NE(row_text(t.console, 6).find("no-such-mecca: not found"), std::string::npos)
      << row_text(t.console, 6);
  EXPECT_EQ(row_text(t.console, 7),
            "/bin/sh could not run \"no-such-mecca bull.mec\" (status 127)");
  EXPECT_EQ(t.console.row, 8);
}

// A compiler that never ends would hold the lock, and so every node, for
// ever: past the limit it is ended with all it started.
TEST_F(FinishTest, ACompilerPastTheTimeLimitIsEndedWithItsProcessGroup) {
  t.dir.write("stall.sh", "sleep 30 &\necho $! > late.pid\nsleep 30\n");
  t.run.settings.mc = "sh stall.sh";
  t.context.compiler_time_limit = 0.5;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(finish(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(testing::status_line(t.console), msg::not_compiled);
  EXPECT_EQ(row_text(t.console, 6),
            "\"sh stall.sh bull.mec\" had not ended after 0.5 seconds and was ended with its");
  EXPECT_EQ(row_text(t.console, 7), "process group");
  const pid_t background = std::stoi(t.dir.read("late.pid"));
  EXPECT_TRUE(testing::process_ended(background)) << "the compiler's own child was left running";
}

// The bulletin's name as a POSIX shell is to get it: the file as found on
// disk, one word, whichever way the OU statement writes it.
TEST_F(FinishTest, AShellGetsTheBulletinsNameAsFoundOnDiskAsOneWord) {
  for (const char* d : {"misc", "dos", "news letters"}) {
    std::filesystem::create_directories(t.dir.file(d));
  }
  std::string absolute = "C:" + t.dir.file("DOS\\Callers");
  for (char& c : absolute) c = c == '/' ? '\\' : c;
  const struct {
    std::string ou;
    std::string given;  // what the compiler's $1 is
  } cases[] = {
      {"misc\\callers", "misc/callers.mec"},
      {absolute, t.dir.file("dos/Callers.mec")},
      {"news letters\\callers", "news letters/callers.mec"},
      {"MISC/callers", "misc/callers.mec"},
      {"it's", "it's.mec"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ou);
    SetUp();
    t.dir.write("compile.sh", "printf %s \"$1\" > given.txt\n" + t.dir.read("compile.sh"));
    t.names.output_file_name = c.ou + ".mec";
    t.names.compiled_file_name = c.ou + ".bbs";
    // The new bulletin waits beside the bulletin.
    std::filesystem::rename(t.dir.file(new_bulletin_file),
                            resolve_name(real_disk(), new_bulletin_name(t.names.output_file_name)).path);
    EXPECT_EQ(finish(), 0) << row_text(t.console, t.console.row - 1);
    EXPECT_EQ(t.dir.read("given.txt"), c.given);
    const std::string bbs = c.given.substr(0, c.given.size() - 4) + ".bbs";
    std::ifstream compiled(bbs, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(compiled), {}), "new\r\n");
  }
}

TEST_F(FinishTest, ReportsTheElapsedTimeCutToHundredths) {
  const struct {
    double start;
    ClockReading now;
    const char* report;
  } cases[] = {
      {65550, {1994, 3, 14, 18, 12, 32, 53}, "Job completed in 2.53 seconds."},
      {65552, {1994, 3, 14, 18, 12, 32, 7}, "Job completed in .07 seconds."},
      {65549, {1994, 3, 14, 18, 12, 32, 0}, "Job completed in 3 seconds."},
      {65552, {1994, 3, 14, 18, 12, 32, 0}, "Job completed in 0 seconds."},
      {86399.5, {1994, 3, 15, 0, 0, 1, 25}, "Job completed in 1.75 seconds."},  // past midnight
  };
  for (const auto& c : cases) {
    SetUp();
    t.run.start_time = c.start;
    t.now = c.now;
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(testing::status_line(t.console), c.report);
  }
}

TEST(ElapsedTime, CutsToHundredthsAndCountsInTheDayPastMidnight) {
  EXPECT_EQ(elapsed_hundredths(0.461, 3.0), 253);  // 2.539 is cut, not rounded
  EXPECT_EQ(elapsed_hundredths(10, 10), 0);
  EXPECT_EQ(elapsed_hundredths(86399.5, 1.25), 175);
}

TEST(ElapsedTime, ShowsSecondsAndHundredthsAsANumberText) {
  const struct {
    long hundredths;
    const char* text;
  } cases[] = {
      {0, " 0"},     {7, " .07"}, {10, " .1"},        {253, " 2.53"},
      {250, " 2.5"}, {300, " 3"}, {12345, " 123.45"}, {8640000, " 86400"},
  };
  for (const auto& c : cases) EXPECT_EQ(hundredths_text(c.hundredths), c.text) << c.hundredths;
}

}  // namespace
}  // namespace kestrin
