// A run that ends abruptly, as a crash or a power cut ends it, just before
// any one of its file operations: the bulletin is still there and whole, the
// data file reads back, and the next run completes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "support/board_runs.h"
#include "support/fault_moments.h"
#include "support/state_run.h"

namespace kestrin {
namespace {

using testing::BoardState;
using testing::FileOperation;
using testing::TestRun;

constexpr int crashed = 86;

// Runs the program in a child process that ends just before its k-th file
// operation; the exit status of the child.
int run_ending_before(TestRun& t, int k) {
  const pid_t child = ::fork();
  if (child == 0) {
    testing::run_board(t, {}, testing::exit_before_operation(k, crashed));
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

struct Moments {
  std::vector<FileOperation> operations;  // of the run that is not cut short
  std::optional<std::string> old_bulletin, new_bulletin;
};

Moments moments_of(const TestRun& base) {
  Moments m;
  m.old_bulletin = bulletin_in(base);
  TestRun t;
  testing::copy_directory(base.dir.path(), t.dir.path());
  EXPECT_EQ(testing::run_board(t, {}, testing::record_operations(m.operations)), 0);
  m.new_bulletin = bulletin_in(t);
  return m;
}

std::string moment_name(const Moments& m, size_t k) {
  if (k > m.operations.size()) return "after the last operation";
  return "before operation " + std::to_string(k) + ", " + describe(m.operations[k - 1]);
}

// For every moment of the run: a copy of the installation, a run ended
// there, the checks on what it left, and a next run that must complete.
// allowed tells which bulletins may be left.
void check_every_moment(
    const TestRun& base,
    const std::function<bool(const Moments&, const std::optional<std::string>&)>& allowed) {
  const Moments m = moments_of(base);
  ASSERT_FALSE(m.operations.empty());
  for (size_t k = 1; k <= m.operations.size() + 1; ++k) {
    SCOPED_TRACE(moment_name(m, k));
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    EXPECT_EQ(run_ending_before(t, static_cast<int>(k)), k <= m.operations.size() ? crashed : 0);
    const std::optional<std::string> left = bulletin_in(t);
    EXPECT_TRUE(allowed(m, left)) << (left ? "bulletin left:\n" + *left : "no bulletin left");
    EXPECT_EQ(testing::data_file_problem(t.dir.read("kestrin.dat")), "");

    EXPECT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(testing::status_line(t.console).substr(0, 16), "Job completed in");
    EXPECT_EQ(testing::data_file_problem(t.dir.read("kestrin.dat")), "");
    if (::testing::Test::HasFailure()) return;  // one moment's report is enough
  }
}

TEST(CrashMoments, SameDayLeavesTheOldBulletinOrTheNewOneWhole) {
  TestRun base;
  ASSERT_TRUE(testing::prepare_board(base, BoardState::same_day));
  check_every_moment(base, [](const Moments& m, const std::optional<std::string>& left) {
    return left.has_value() && (left == m.old_bulletin || left == m.new_bulletin);
  });
}

// The first run of a day empties and removes the day before's bulletin on
// purpose: the moments in between may leave it empty or gone.
TEST(CrashMoments, NewDayLeavesNoHalfWrittenBulletin) {
  TestRun base;
  ASSERT_TRUE(testing::prepare_board(base, BoardState::new_day));
  check_every_moment(base, [](const Moments& m, const std::optional<std::string>& left) {
    return !left.has_value() || left->empty() || left == m.old_bulletin || left == m.new_bulletin;
  });
}

}  // namespace
}  // namespace kestrin
