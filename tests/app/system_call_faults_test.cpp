// Every system call of a whole run meets, in turn, an error the system may
// answer (EIO, ENOSPC, ENOENT), an interruption, or a read or write of half
// the bytes asked. The run then completes and leaves what a run that met
// nothing leaves; or it stops with exit 1 and every file as it was (the
// list files aside); or it stops with exit 1 after the data file's save,
// from which on the run counts, and a rerun leaves what a run that met
// nothing leaves: the call listed once, counted once, its history line once.
#include "support/system_call_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/board_runs.h"
#include "support/installation_files.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::BoardRun;
using testing::DataFile;
using testing::InstallationFiles;
using testing::MadeCall;
using testing::Mishap;
using testing::TestRun;

struct Kind {
  const char* name;
  Mishap mishap;
  bool fails = true;  // false: the call is made again or goes on, and the run completes
};

const Kind kinds[] = {
    {"EIO", {EIO}},
    {"ENOSPC", {ENOSPC}},
    {"ENOENT", {ENOENT}},
    {"EINTR", {EINTR}, false},
    {"HalfReadOrWrite", {0, true}, false},
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

// An installation in the board's state, the calls of a run on it that
// meets nothing, and what that run leaves.
struct Sweep {
  Sweep(const BoardRun& board, const Kind& kind) : board(board), kind(kind) {}
  const BoardRun& board;
  const Kind& kind;
  TestRun base;
  std::vector<MadeCall> calls;
  InstallationFiles before, clean;
};

void prepare(Sweep& sweep) {
  const BoardRun& board = sweep.board;
  ASSERT_TRUE(testing::prepare_board(sweep.base, board));
  sweep.before = testing::files_of(sweep.base.dir);
  TestRun t;
  testing::copy_directory(sweep.base.dir.path(), t.dir.path());
  {
    testing::SystemCallFaults counted(0, {}, &sweep.calls);
    ASSERT_EQ(testing::run_board(t, board.arguments), 0);
  }
  sweep.clean = testing::files_of(t.dir, DataFile::ten_records);
}

// What is wrong with the end of a run on a copy of the installation whose
// n-th call meets the mishap; empty when nothing is.
std::string problem_at(const Sweep& sweep, int n) {
  TestRun t;
  testing::copy_directory(sweep.base.dir.path(), t.dir.path());
  int status = 0;
  {
    testing::SystemCallFaults faults(n, sweep.kind.mishap);
    status = testing::run_board(t, sweep.board.arguments);
  }
  const std::string end = testing::end_of_run(t.console, status);
  if (status == 0) {
    const std::string wrong =
        testing::difference(sweep.clean, testing::files_of(t.dir, DataFile::ten_records),
                            testing::may_leave_as_they_were(sweep.board));
    return wrong.empty() ? "" : end + ": completed, other files than a clean run's:" + wrong;
  }
  if (!sweep.kind.fails) return end + ": the run did not complete";
  if (status != 1) return end + ": no exit status of a stop";
  if (t.dir.read("kestrin.dat") == sweep.before.at("kestrin.dat")) {
    const std::string wrong = testing::difference(sweep.before, testing::files_of(t.dir));
    return wrong.empty() ? "" : end + ": stopped before the data file's save, and changed:" + wrong;
  }
  // Past the commit point the run counts: the next one ends its work.
  const int rerun = testing::run_board(t, sweep.board.arguments);
  const std::string wrong =
      testing::difference(sweep.clean, testing::files_of(t.dir, DataFile::ten_records));
  if (rerun == 0 && wrong.empty()) return "";
  return end + ": stopped past the data file's save; the rerun ended " +
         testing::end_of_run(t.console, rerun) +
         " and left other files than a clean run's:" + wrong;
}

class EverySystemCall : public ::testing::TestWithParam<std::tuple<BoardRun, Kind>> {};

TEST_P(EverySystemCall, AtEveryCallTheRunCompletesOrStopsWithNothingLostOrDoubled) {
  Sweep sweep(std::get<0>(GetParam()), std::get<1>(GetParam()));
  ASSERT_NO_FATAL_FAILURE(prepare(sweep));
  std::string problems;
  for (size_t n = 1; n <= sweep.calls.size(); ++n) {
    const MadeCall& call = sweep.calls[n - 1];
    if (sweep.kind.mishap.half && !testing::moves_bytes(call)) continue;
    const std::string problem = problem_at(sweep, static_cast<int>(n));
    if (!problem.empty()) {
      problems += "call " + std::to_string(n) + ", " + describe(call) + ": " + problem + "\n";
    }
  }
  EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(WholeRuns, EverySystemCall,
                         ::testing::Combine(::testing::ValuesIn(testing::kinds_of_run()),
                                            ::testing::ValuesIn(kinds)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace kestrin
