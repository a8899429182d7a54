// Runs that share a directory, as the nodes of one board do: a run waits
// for the one before it, gives up after its limit, and many runs started
// together each add their call once, with every file left whole.
#include "common/run_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/messages.h"
#include "app/run_sequence.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct LockedBoard {
  LockedBoard() {
    testing::copy_fixture("board", t.dir);
    EXPECT_EQ(take_run_lock(held, t.dir.file("kestrin.lck"), 0), LockResult::taken);
  }
  ~LockedBoard() { release_run_lock(held); }

  testing::TestRun t;
  RunLock held;  // another node's run, in the middle of its work
};

TEST(RunLock, RunWaitsForTheRunBeforeItThenCompletes) {
  LockedBoard board;
  const auto start = Clock::now();
  std::thread other_run_ends([&] {
    std::this_thread::sleep_for(300ms);
    release_run_lock(board.held);
  });
  const int status = run_program(board.t.run, {});
  const auto waited = Clock::now() - start;
  other_run_ends.join();
  EXPECT_EQ(status, 0);
  EXPECT_GE(waited, 300ms);
  EXPECT_EQ(testing::status_line(board.t.console).substr(0, 16), msg::job_completed);
  EXPECT_TRUE(board.t.dir.exists("kestrin.lck"));
}

TEST(RunLock, RunThatWaitsPastItsLimitStopsBeforeReadingAnything) {
  LockedBoard board;
  board.t.run.lock_wait_seconds = 0.2;
  const auto start = Clock::now();
  EXPECT_EQ(run_program(board.t.run, {}), 1);
  EXPECT_GE(Clock::now() - start, 200ms);
  EXPECT_EQ(testing::status_line(board.t.console), msg::lock_busy);
  EXPECT_EQ(testing::file_line(board.t.console), "KESTRIN.LCK");
  for (const char* untouched : {"scr.(x)", "kestrin.dat", "callers.mec"}) {
    EXPECT_FALSE(board.t.dir.exists(untouched)) << untouched;
  }
}

// The fixture's session: 14 minutes, one message, one download of 162304
// bytes (158 kilobytes, a floor of 158.5, added to the day each time).
std::vector<std::string> day_records_after(int calls) {
  auto total = [](int n) { return " " + std::to_string(n); };
  return {"",   "day.scr",    " 1", " 1",         total(158 * calls),
          " 0", total(calls), " 0", total(calls), total(14 * calls)};
}

std::vector<std::string> crlf_split(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the bulletin must end with a whole line";
  return lines;
}

// [CLN10004]: the entry's number, left-aligned in four columns.
std::string numbered(int n, const std::string& rest) {
  std::string number = std::to_string(n);
  return number + std::string(4 - number.size(), ' ') + rest;
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The entries newest first, numbered from the count down to 1, all alike
// but for their number; header and footer around them.
void expect_bulletin_of(const std::string& bulletin, int calls) {
  const std::vector<std::string> lines = crlf_split(bulletin);
  ASSERT_EQ(lines.size(), 2u + static_cast<size_t>(calls) + 1u);
  const std::string rest = lines[static_cast<size_t>(calls) + 1].substr(4);
  EXPECT_EQ(rest.substr(0, 13), "Sample Caller");
  for (int i = 0; i < calls; ++i) {
    ASSERT_EQ(lines[2 + static_cast<size_t>(i)], numbered(calls - i, rest)) << "entry " << i;
  }
  EXPECT_EQ(lines.back().substr(0, 14), "[yellow]Today ");
}

TEST(RunLock, EightNodesAtOnceEachAddTheirCallOnce) {
  constexpr int nodes = 8, rounds = 25;
  testing::ScratchDir dir;
  testing::copy_fixture("board", dir);
  // A pinned date keeps the whole test within one day of the bulletin.
  const std::string when = testing::have_faketime() ? "1994-03-14 18:12:30" : "";
  const testing::ProgramRun how{dir.path(), {}, {"LC_ALL=C"}, when};
  ino_t lock_file = 0;
  for (int round = 1; round <= rounds; ++round) {
    std::vector<testing::ProgramResult> results(nodes);
    std::vector<std::thread> batch;
    for (auto& result : results) {
      batch.emplace_back([&result, &how] { result = testing::run_program_binary(how); });
    }
    for (auto& node : batch) node.join();
    for (const auto& result : results) {
      ASSERT_EQ(result.status, 0) << "round " << round << ":\n" << result.transcript;
      ASSERT_NE(result.transcript.find(msg::job_completed), std::string::npos) << result.transcript;
    }
    const int calls = nodes * round;
    expect_bulletin_of(dir.read("callers.mec"), calls);
    if (HasFatalFailure()) return;
    EXPECT_EQ(dir.read("callers.bbs"), dir.read("callers.mec"));
    std::vector<std::string> records = testing::record_texts(dir.read("kestrin.dat"));
    records[0].clear();  // the date of the run
    ASSERT_EQ(records, day_records_after(calls)) << "round " << round;
    if (round == 1) lock_file = inode_of(dir.file("kestrin.lck"));
    ASSERT_NE(lock_file, 0u);
    EXPECT_EQ(inode_of(dir.file("kestrin.lck")), lock_file) << "the lock file stays in place";
  }
  for (const char* leftover : {"callers2.mec", "scr.(x)", "for.(x)", "exc.(x)"}) {
    EXPECT_FALSE(dir.exists(leftover)) << leftover;
  }
}

}  // namespace
}  // namespace kestrin
