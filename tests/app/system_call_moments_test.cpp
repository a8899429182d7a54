// A whole run whose reads and writes of files are interrupted, or fall
// short, each in turn: the call is made again, or taken on where it
// stopped, and the run leaves the bulletin and the data file a run that met
// neither leaves, byte for byte (as far as the data file's memory of the
// run's own directory).
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "support/board_runs.h"
#include "support/system_call_hooks.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::BoardState;
using testing::SystemCallHooks;
using testing::TestRun;

enum class Call { read, write };
enum class Mishap { interrupted, short_by_half };

struct Left {
  std::string bulletin, data;
  bool operator==(const Left&) const = default;
};

// The data file's records past the tenth name the run's own directory.
Left left_by(const TestRun& t) {
  return {t.dir.read("callers.mec"), testing::ten_records(t.dir.read("kestrin.dat"))};
}

// The n-th call of the kind (from 1) meets the mishap; the others go to the
// system. `count` counts the calls of the kind.
SystemCallHooks mishap_at(Call call, Mishap mishap, int n, std::shared_ptr<int> count) {
  const auto hit = [=] { return ++*count == n; };
  SystemCallHooks hooks;
  if (call == Call::read) {
    hooks.pread = [=](int fd, void* d, size_t size, off_t o) -> ssize_t {
      if (!hit()) return true_system_calls().pread(fd, d, size, o);
      if (mishap == Mishap::interrupted) return errno = EINTR, -1;
      return true_system_calls().pread(fd, d, size > 1 ? size / 2 : size, o);
    };
  } else {
    hooks.pwrite = [=](int fd, const void* d, size_t size, off_t o) -> ssize_t {
      if (!hit()) return true_system_calls().pwrite(fd, d, size, o);
      if (mishap == Mishap::interrupted) return errno = EINTR, -1;
      return true_system_calls().pwrite(fd, d, size > 1 ? size / 2 : size, o);
    };
  }
  return hooks;
}

void check_every_call(BoardState state, Call call) {
  TestRun base;
  ASSERT_TRUE(testing::prepare_board(base, state));
  TestRun clean;
  testing::copy_directory(base.dir.path(), clean.dir.path());
  auto calls = std::make_shared<int>(0);
  {
    testing::HookedSystemCalls counted(
        [&](const SystemCallHooks&) { return mishap_at(call, Mishap::interrupted, 0, calls); });
    ASSERT_EQ(testing::run_board(clean), 0);
  }
  const Left expected = left_by(clean);
  ASSERT_GT(*calls, 0);
  for (const Mishap mishap : {Mishap::interrupted, Mishap::short_by_half}) {
    for (int n = 1; n <= *calls; ++n) {
      SCOPED_TRACE(std::string(call == Call::read ? "read " : "write ") + std::to_string(n) +
                   (mishap == Mishap::interrupted ? " interrupted" : " short by half"));
      TestRun t;
      testing::copy_directory(base.dir.path(), t.dir.path());
      testing::HookedSystemCalls hooked([&](const SystemCallHooks&) {
        return mishap_at(call, mishap, n, std::make_shared<int>(0));
      });
      EXPECT_EQ(testing::run_board(t), 0);
      EXPECT_TRUE(left_by(t) == expected) << "the run left other bytes";
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(SystemCallMoments, EveryReadOfASameDayRunInterruptedOrShort) {
  check_every_call(BoardState::same_day, Call::read);
}

TEST(SystemCallMoments, EveryWriteOfASameDayRunInterruptedOrShort) {
  check_every_call(BoardState::same_day, Call::write);
}

TEST(SystemCallMoments, EveryReadAndWriteOfANewDayRunInterruptedOrShort) {
  check_every_call(BoardState::new_day, Call::read);
  check_every_call(BoardState::new_day, Call::write);
}

}  // namespace
}  // namespace kestrin
