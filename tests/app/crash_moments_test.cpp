// A run that ends abruptly just before any one of its file operations, or
// just after its end: by a crash, which keeps what was written, or by a
// power cut, which also loses what no fsync made durable. Either way the
// bulletin is still there and whole, the data file reads back, and the next
// run completes. A disk that fills up in the middle of a write is taken at
// every write that needs room: the refused write leaves its file as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/board_runs.h"
#include "support/fault_moments.h"
#include "support/full_disk.h"
#include "support/power_cut.h"
#include "support/state_run.h"

namespace kestrin {
namespace {

using testing::BoardState;
using testing::FileOperation;
using testing::TestRun;

constexpr int crashed = 86;

enum class Ending { crash, power_cut };

// Runs the program in a child process that ends just before its k-th file
// operation; the exit status of the child. Past the last operation a power
// cut strikes right after the run.
int run_ending_before(TestRun& t, int k, Ending ending) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (ending == Ending::crash) {
      testing::run_board(t, {}, testing::exit_before_operation(k, crashed));
    } else {
      auto model = std::make_shared<testing::PowerCutModel>(t.dir.path());
      testing::run_board(t, {}, testing::power_cut_before_operation(model, k, crashed));
      model->cut();
    }
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> bulletin_in(const TestRun& t) {
  if (!t.dir.exists("callers.mec")) return std::nullopt;
  return t.dir.read("callers.mec");
}

// Of the run that is not cut short.
struct Moments {
  std::vector<FileOperation> operations;
  std::vector<std::string> lengthening_writes;  // the files they lengthen
  std::optional<std::string> old_bulletin, new_bulletin;
};

Moments moments_of(const TestRun& base) {
  Moments m;
  m.old_bulletin = bulletin_in(base);
  TestRun t;
  testing::copy_directory(base.dir.path(), t.dir.path());
  t.files.room = testing::record_lengthening_writes(m.lengthening_writes);
  EXPECT_EQ(testing::run_board(t, {}, testing::record_operations(m.operations)), 0);
  t.files.room = nullptr;
  m.new_bulletin = bulletin_in(t);
  return m;
}

std::string moment_name(const Moments& m, size_t k) {
  if (k > m.operations.size()) return "after the last operation";
  return "before operation " + std::to_string(k) + ", " + describe(m.operations[k - 1]);
}

// Which bulletins a run cut short may leave.
using Allowed = std::function<bool(const Moments&, const std::optional<std::string>&)>;

// A run that completed has its bulletin on disk, also when the power fails
// right after it.
bool new_whole(const Moments& m, const std::optional<std::string>& left) {
  return left == m.new_bulletin;
}

bool old_or_new_whole(const Moments& m, const std::optional<std::string>& left) {
  return left.has_value() && (left == m.old_bulletin || left == m.new_bulletin);
}

// The first run of a day empties and removes the day before's bulletin on
// purpose: the moments in between may leave it empty or gone.
bool none_empty_old_or_new(const Moments& m, const std::optional<std::string>& left) {
  return !left.has_value() || left->empty() || left == m.old_bulletin || left == m.new_bulletin;
}

void check_what_is_left(TestRun& t, const Moments& m, const Allowed& allowed) {
  const std::optional<std::string> left = bulletin_in(t);
  EXPECT_TRUE(allowed(m, left)) << (left ? "bulletin left, " + std::to_string(left->size()) +
                                               " bytes:\n" + *left
                                         : "no bulletin left");
  EXPECT_EQ(testing::data_file_problem(t.dir.read("kestrin.dat")), "");

  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console).substr(0, 16), "Job completed in");
  EXPECT_EQ(testing::data_file_problem(t.dir.read("kestrin.dat")), "");
}

// For every moment of the run: a copy of the installation, a run ended
// there, the checks on what it left, and a next run that must complete.
void check_every_moment(BoardState state, Ending ending, const Allowed& allowed) {
  TestRun base;
  ASSERT_TRUE(testing::prepare_board(base, state));
  const Moments m = moments_of(base);
  ASSERT_FALSE(m.operations.empty());
  for (size_t k = 1; k <= m.operations.size() + 1; ++k) {
    SCOPED_TRACE(moment_name(m, k));
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    const bool cut_short = k <= m.operations.size();
    EXPECT_EQ(run_ending_before(t, static_cast<int>(k), ending), cut_short ? crashed : 0);
    check_what_is_left(t, m, cut_short ? allowed : new_whole);
    if (::testing::Test::HasFailure()) return;  // one moment's report is enough
  }
}

// For every write that makes its file longer: a run on a copy whose disk
// fills up in the middle of that write and then has room again. From the
// next operation on, the file must hold what it held before the write.
void check_every_lengthening_write(BoardState state, const Allowed& allowed) {
  TestRun base;
  ASSERT_TRUE(testing::prepare_board(base, state));
  const Moments m = moments_of(base);
  ASSERT_FALSE(m.lengthening_writes.empty());
  for (size_t n = 1; n <= m.lengthening_writes.size(); ++n) {
    SCOPED_TRACE("disk full in write " + std::to_string(n) + " that lengthens " +
                 m.lengthening_writes[n - 1]);
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    testing::RefusedWrite refused;
    std::optional<std::string> after;
    const auto look_after_refusal = [&](FileOp, const std::string&) {
      if (!refused.path.empty() && !after) after = t.dir.read(refused.path);
      return 0;
    };
    t.files.room = testing::fill_disk_in_lengthening_write(static_cast<int>(n), refused);
    testing::run_board(t, {}, look_after_refusal);
    t.files.room = nullptr;
    ASSERT_FALSE(refused.path.empty()) << "the disk never filled up";
    look_after_refusal(FileOp::close, "");  // the refused write was the run's last
    EXPECT_EQ(after, refused.before) << "the refused write left bytes in " << refused.path;
    check_what_is_left(t, m, allowed);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(CrashMoments, SameDayLeavesTheOldBulletinOrTheNewOneWhole) {
  check_every_moment(BoardState::same_day, Ending::crash, old_or_new_whole);
}

TEST(CrashMoments, NewDayLeavesNoHalfWrittenBulletin) {
  check_every_moment(BoardState::new_day, Ending::crash, none_empty_old_or_new);
}

TEST(PowerCutMoments, SameDayLeavesTheOldBulletinOrTheNewOneWhole) {
  check_every_moment(BoardState::same_day, Ending::power_cut, old_or_new_whole);
}

TEST(PowerCutMoments, NewDayLeavesNoHalfWrittenBulletin) {
  check_every_moment(BoardState::new_day, Ending::power_cut, none_empty_old_or_new);
}

TEST(DiskFullMoments, SameDayRefusedWriteLeavesItsFileAsItWas) {
  check_every_lengthening_write(BoardState::same_day, old_or_new_whole);
}

TEST(DiskFullMoments, NewDayRefusedWriteLeavesItsFileAsItWas) {
  check_every_lengthening_write(BoardState::new_day, none_empty_old_or_new);
}

}  // namespace
}  // namespace kestrin
