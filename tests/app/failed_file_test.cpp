// A stop names the file that failed: a full disk, a directory that may not
// be written or a refused rename at each file a run writes ends the run with
// that file's sentence and the file on the file line, whichever trap is
// armed at that moment, and exit status 1; where it is the trap's own file,
// the trap's sentence stands.
#include <gtest/gtest.h>

#include <string>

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

struct FailedFileCase {
  const char* name;
  BoardState state;
  const char* statement;  // added to the configuration, or nullptr
  FileOp op;
  const char* file;  // the end of the failing path
  int nth;           // of those operations on the file: a plan's first, the disk's second
  int error;
  const char* message;
  const char* file_line;
};

void PrintTo(const FailedFileCase& c, std::ostream* out) { *out << c.name; }

constexpr int full = err::disk_full;
constexpr int read_only = err::path_file_access_error;

const FailedFileCase cases[] = {
    {"ListFileOnAFullDisk", BoardState::same_day, nullptr, FileOp::write, "scr.(x)", 1, full,
     msg::cannot_write_lists, "SCR.(X)"},
    {"ListFileInAReadOnlyDirectory", BoardState::same_day, nullptr, FileOp::open, "for.(x)", 1,
     read_only, msg::cannot_write_lists, "FOR.(X)"},
    {"NewBulletinOnAFullDisk", BoardState::same_day, nullptr, FileOp::write, "callers2.mec", 1,
     full, msg::cannot_write_bulletin, "CALLERS2.MEC"},
    {"NewBulletinInAReadOnlyDirectory", BoardState::same_day, nullptr, FileOp::open,
     "callers2.mec", 1, read_only, msg::cannot_create_output, "CALLERS2.MEC"},
    {"NewBulletinRenamePlanned", BoardState::same_day, nullptr, FileOp::rename, "callers2.mec", 1,
     read_only, msg::cannot_write_bulletin, "CALLERS.MEC"},
    // A rename fails for its target, the file that was to be made.
    {"NewBulletinRenameMade", BoardState::same_day, nullptr, FileOp::rename, "callers2.mec", 2,
     read_only, msg::cannot_create_output, "CALLERS.MEC"},
    {"DataFileOnAFullDisk", BoardState::same_day, nullptr, FileOp::write, "kestrin.dat.new", 1,
     full, msg::bad_data_file, "KESTRIN.DAT"},
    {"DataFileRenameRefused", BoardState::same_day, nullptr, FileOp::rename, "kestrin.dat.new", 1,
     read_only, msg::bad_data_file, "KESTRIN.DAT"},
    {"KeptCompiledBulletinOnAFullDisk", BoardState::new_day, "-KD1", FileOp::write,
     "callers1.bbs.new", 1, full, msg::cannot_keep_bulletin, "CALLERS1.BBS"},
    {"KeptBulletinRenameRefused", BoardState::new_day, "-KD1", FileOp::rename, "callers.mec", 1,
     read_only, msg::cannot_keep_bulletin, "CALLERS1.MEC"},
    {"ControlFileInAReadOnlyDirectory", BoardState::same_day, nullptr, FileOp::open,
     "kestrin.ctl", 2, read_only, msg::cannot_use_up_control, "KESTRIN.CTL"},
    {"HistoryOnAFullDisk", BoardState::same_day, "-HIcallers.jsonl", FileOp::write,
     "callers.jsonl", 1, full, msg::cannot_write_history, "CALLERS.JSONL"},
};

class FailedFile : public ::testing::TestWithParam<FailedFileCase> {};

TEST_P(FailedFile, TheStopNamesTheFileThatFailed) {
  const FailedFileCase& c = GetParam();
  TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, c.state, [&](const ScratchDir& dir) {
    if (c.statement != nullptr) {
      dir.write("kestrin.cfg", dir.read("kestrin.cfg") + c.statement + "\r\n");
    }
  }));
  t.dir.write("kestrin.ctl", "2400\r\n0\r\n");  // the door's, for the call
  int refusals = 0;
  const FaultHook refuse = testing::fail_nth_on_file(c.op, c.file, c.nth, c.error);
  EXPECT_EQ(testing::run_board(t, {},
                               [&](FileOp op, const std::string& path) {
                                 const int error = refuse(op, path);
                                 refusals += error != 0 ? 1 : 0;
                                 return error;
                               }),
            1);
  EXPECT_EQ(refusals, 1) << "the fault never came";
  EXPECT_EQ(testing::status_line(t.console), c.message);
  EXPECT_EQ(testing::file_line(t.console), c.file_line);
}

INSTANTIATE_TEST_SUITE_P(EveryFileARunWrites, FailedFile, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrin
