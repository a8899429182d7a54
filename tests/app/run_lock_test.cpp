// Runs that share a data file, as the nodes of one board do: a run waits
// for the one before it, gives up after its limit, and many runs started
// together, from one directory or from directories of their own, each list
// their call once, with every file left whole, whatever a cleanup of lock
// files removes meanwhile.
#include "files/run_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "app/run_sequence.h"
#include "core/messages.h"
#include "support/board_runs.h"
#include "support/fixtures.h"
#include "support/node_boards.h"
#include "support/program_runner.h"
#include "support/state_run.h"
#include "support/system_call_hooks.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct LockedBoard {
  LockedBoard() {
    testing::copy_fixture("board", t.dir);
    EXPECT_EQ(take_run_lock(real_disk(), held, t.dir.path(), 0), LockResult::taken);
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
  EXPECT_FALSE(board.t.dir.exists("kestrin.lck")) << "the lock is the directory's, no file";
}

TEST(RunLock, RunThatWaitsPastItsLimitStopsBeforeReadingAnything) {
  LockedBoard board;
  board.t.run.lock_wait_seconds = 0.2;
  const auto start = Clock::now();
  EXPECT_EQ(run_program(board.t.run, {}), 1);
  EXPECT_GE(Clock::now() - start, 200ms);
  EXPECT_EQ(testing::status_line(board.t.console), msg::lock_busy);
  EXPECT_EQ(testing::file_line(board.t.console), "KESTRIN.DAT");
  for (const char* untouched : {"scr.(x)", "kestrin.dat", "callers.mec"}) {
    EXPECT_FALSE(board.t.dir.exists(untouched)) << untouched;
  }
}

// What a run learnt of its directory before it had the lock (the
// configuration named in another case has the directory read) is not
// trusted after: the run before it made the day's bulletin and data file
// meanwhile, and the waiting run adds to them.
TEST(RunLock, WhatTheRunBeforeMadeWhileTheLockWasAwaitedIsFound) {
  testing::TestRun t;
  testing::copy_fixture("board", t.dir);
  ASSERT_EQ(testing::run_board(t), 0);
  testing::append_next_call(t.dir);
  // Named in capitals from now on, the bulletin is found through a listing.
  std::string config = t.dir.read("kestrin.cfg");
  config.replace(config.find("-OUcallers"), 10, "-OUCALLERS");
  t.dir.write("kestrin.cfg", config);
  const std::string bulletin = t.dir.read("callers.mec");
  const std::string data = t.dir.read("kestrin.dat");
  fs::remove(t.dir.file("callers.mec"));
  fs::remove(t.dir.file("kestrin.dat"));
  RunLock held;  // the run before, which has not yet written them
  ASSERT_EQ(take_run_lock(real_disk(), held, t.dir.path(), 0), LockResult::taken);
  std::thread other_run_ends([&] {
    std::this_thread::sleep_for(300ms);
    t.dir.write("callers.mec", bulletin);
    t.dir.write("kestrin.dat", data);
    release_run_lock(held);
  });
  keep_listings(t.files);  // as the program keeps them
  const int status = run_program(t.run, {"KESTRIN.CFG"});
  other_run_ends.join();
  ASSERT_EQ(status, 0) << testing::status_line(t.console);
  // Header 2, the two calls' entries, footer 1.
  const std::string now = t.dir.read("callers.mec");
  EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 5) << now;
}

// One reading of the run's directory serves the whole run while nobody
// else changes it: the one for the configuration's name is confirmed once
// the lock is ours, and the plan reads the directory through it.
TEST(RunLock, AnUnchangedDirectoryIsReadOncePerRun) {
  testing::TestRun t;
  testing::copy_fixture("board", t.dir);
  ASSERT_EQ(testing::run_board(t), 0);
  testing::append_next_call(t.dir);
  for (int i = 0; i < 20; ++i) t.dir.write("other" + std::to_string(i) + ".txt", "");
  SystemCallsScope calls;
  // Long after the directory's last change: no stamp of it is racy.
  system_calls().clock_gettime = [](clockid_t clock, timespec* now) {
    const int e = true_system_calls().clock_gettime(clock, now);
    now->tv_sec += 60;
    return e;
  };
  int readings = 0;
  testing::HookedSystemCalls counted([&readings](const testing::SystemCallHooks& below) {
    testing::SystemCallHooks hooks;
    hooks.opendir = [&readings, below](const char* path) {
      ++readings;
      return below.opendir(path);
    };
    return hooks;
  });
  keep_listings(t.files);  // as the program keeps them
  ASSERT_EQ(run_program(t.run, {"KESTRIN.CFG"}), 0) << testing::status_line(t.console);
  EXPECT_EQ(readings, 1);
  const std::string now = t.dir.read("callers.mec");
  EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 5) << now;
}

// The lock taken on a directory that was then replaced by another of its
// name protects nothing: the name is locked anew.
TEST(RunLock, ADirectoryReplacedWhileItWasLockedIsLockedAgain) {
  testing::ScratchDir dir;
  const std::string place = dir.file("board");
  fs::create_directory(place);
  RunLock first;
  ASSERT_EQ(take_run_lock(real_disk(), first, place, 0), LockResult::taken);
  fs::rename(place, dir.file("old board"));
  fs::create_directory(place);
  RunLock second;
  EXPECT_EQ(take_run_lock(real_disk(), second, place, 0), LockResult::taken)
      << "the old directory's lock does not hold the new one";
  RunLock third;
  EXPECT_EQ(take_run_lock(real_disk(), third, place, 0.05), LockResult::busy);
  RunLock missing;
  EXPECT_EQ(take_run_lock(real_disk(), missing, dir.file("none"), 0), LockResult::unavailable);
  EXPECT_EQ(missing.refusal, "open " + dir.file("none") + ": No such file or directory");
  release_run_lock(first);
  release_run_lock(second);
}

// Rounds of calls: in each, every node's caller logs off and all nodes run
// at once. After each round the bulletin holds every call once, and the
// day's minutes count each once. `meanwhile` runs beside the nodes.
void every_call_listed_once(const testing::NodeBoard& board, const std::string& bulletin,
                            const std::string& data_file, int rounds,
                            const std::function<void(std::atomic<bool>&)>& meanwhile = {}) {
  const int nodes = static_cast<int>(board.node_dirs.size());
  // A pinned date keeps the whole test within one day of the bulletin.
  const std::string when = testing::have_faketime() ? "1994-03-14 18:12:30" : "";
  std::atomic<bool> running{true};
  std::thread beside;
  if (meanwhile) beside = std::thread([&] { meanwhile(running); });
  for (int round = 1; round <= rounds; ++round) {
    for (int node = 1; node <= nodes; ++node) {
      testing::call_ends(board, node, round);
    }
    std::vector<testing::ProgramResult> results(static_cast<size_t>(nodes));
    std::vector<std::thread> batch;
    for (int node = 1; node <= nodes; ++node) {
      const testing::ProgramRun how{board.node_dirs[static_cast<size_t>(node - 1)],
                                    {board.node_arguments[static_cast<size_t>(node - 1)]},
                                    {"LC_ALL=C"},
                                    when};
      batch.emplace_back([&results, how, node] {
        results[static_cast<size_t>(node - 1)] = testing::run_program_binary(how);
      });
    }
    for (auto& run : batch) run.join();
    for (const auto& result : results) {
      ASSERT_EQ(result.status, 0) << "round " << round << ":\n" << result.transcript;
      ASSERT_NE(result.transcript.find(msg::job_completed), std::string::npos) << result.transcript;
    }
    const std::map<std::string, int> entries = testing::entries_of(board.root.read(bulletin));
    ASSERT_EQ(entries.size(), static_cast<size_t>(nodes * round)) << "round " << round;
    for (int r = 1; r <= round; ++r) {
      for (int node = 1; node <= nodes; ++node) {
        const auto found = entries.find(testing::entry_key(node, r));
        ASSERT_NE(found, entries.end()) << "node " << node << ", round " << r << " is lost";
        ASSERT_EQ(found->second, 1) << "node " << node << ", round " << r << " is doubled";
      }
    }
    const std::vector<std::string> records = testing::record_texts(board.root.read(data_file));
    ASSERT_EQ(records[9], " " + std::to_string(nodes * round)) << "the day's minutes";
  }
  running = false;
  if (beside.joinable()) beside.join();
}

TEST(RunLock, EightNodesInOneDirectoryListEveryCallOnce) {
  testing::NodeBoard board;
  testing::one_directory(board, 8);
  every_call_listed_once(board, "callers.mec", "kestrin.dat", 12);
  EXPECT_EQ(board.root.read("callers.bbs"), board.root.read("callers.mec"));
  for (const char* leftover : {"callers2.mec", "scr.(x)", "for.(x)", "exc.(x)",
                               "kestrin.dat.new", "kestrin.lck"}) {
    EXPECT_FALSE(board.root.exists(leftover)) << leftover;
  }
}

TEST(RunLock, SixteenNodesFromDirectoriesOfTheirOwnListEveryCallOnce) {
  testing::NodeBoard board;
  testing::own_directories(board, 16);
  every_call_listed_once(board, "shared/callers.mec", "shared/kestrin.dat", 8);
  EXPECT_EQ(board.root.read("shared/callers.bbs"), board.root.read("shared/callers.mec"));
  for (const std::string& dir : board.node_dirs) {
    for (const char* leftover : {"scr.(x)", "for.(x)", "exc.(x)", "(bad()ks.(x)"}) {
      EXPECT_FALSE(fs::exists(dir + "/" + leftover)) << dir << "/" << leftover;
    }
  }
}

// A cleanup of "*.lck" that runs all the time the nodes do, in every
// directory of the board, with a lock file of an older version to find.
TEST(RunLock, RemovingLockFilesInALoopWhileSixteenNodesRunLosesAndDoublesNothing) {
  testing::NodeBoard board;
  testing::own_directories(board, 16);
  std::vector<std::string> places{board.root.file("shared")};
  places.insert(places.end(), board.node_dirs.begin(), board.node_dirs.end());
  std::atomic<long> removed{0};
  const auto cleanup = [&](std::atomic<bool>& running) {
    while (running) {
      std::ofstream(places.front() + "/kestrin.lck");
      for (const std::string& place : places) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(place, error)) {
          if (entry.path().extension() == ".lck" && fs::remove(entry.path(), error)) ++removed;
        }
      }
    }
  };
  every_call_listed_once(board, "shared/callers.mec", "shared/kestrin.dat", 8, cleanup);
  EXPECT_GT(removed.load(), 0) << "the cleanup never found a lock file";
}

}  // namespace
}  // namespace kestrin
