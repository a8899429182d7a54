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
#include "support/program_runner.h"
#include "support/state_run.h"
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

// A session of one call, from logon to logoff in the minute given: a minute
// online, the caller named in the node's last user file.
std::string session_at(int node, int minute) {
  char hhmm[8];
  std::snprintf(hhmm, sizeof hhmm, "10:%02d", minute);
  const std::string t(hhmm), name = "Node " + std::to_string(node) + " Caller";
  return testing::crlf_lines({
      "+ 14 Mar " + t + ":03 MAX  Begin, v3.03 (task=" + std::to_string(node) + ")",
      ": 14 Mar " + t + ":03 MAX  Caller at 14400 bps",
      "+ 14 Mar " + t + ":15 MAX  " + name + " calling (U#=" + std::to_string(node) + ")",
      "+ 14 Mar " + t + ":55 MAX  " + name + " off-line. Calls=1, Len=1, Today=1",
      ": 14 Mar " + t + ":56 MAX  End, v3.03 (0)",
  });
}

std::string last_user_record(int node) {
  std::string record = "Node " + std::to_string(node) + " Caller";
  record.resize(36, '\0');
  std::string city = "City " + std::to_string(node);
  city.resize(57, '\0');
  return record + city;
}

// The entries of a bulletin made from the fixture's Screen file: the
// caller's name and the logon time of each, counted.
std::map<std::string, int> entries_of(const std::string& bulletin) {
  std::map<std::string, int> entries;
  size_t start = 0;
  for (size_t end; (end = bulletin.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = bulletin.substr(start, end - start);
    if (line.size() < 36 || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    entries[line.substr(4, 13) + "|" + line.substr(28, 8)] += 1;
  }
  EXPECT_EQ(start, bulletin.size()) << "the bulletin must end with a whole line";
  return entries;
}

std::string entry_key(int node, int minute) {
  std::string name = "Node " + std::to_string(node) + " Caller";
  name.resize(13, ' ');
  char logon[16];
  std::snprintf(logon, sizeof logon, "10:%02dam ", minute);
  return name + "|" + logon;
}

// Nodes that share one board: a configuration of their own each (or one for
// all), and a log and a last user file of their own each.
struct Board {
  testing::ScratchDir root;
  std::vector<std::string> node_dirs;       // where each node runs from
  std::vector<std::string> node_arguments;  // its command line
};

// Every node in the board's one directory, a configuration of its own each.
void one_directory(Board& board, int nodes) {
  testing::copy_fixture("board", board.root);
  const std::string config = board.root.read("kestrin.cfg");
  for (int node = 1; node <= nodes; ++node) {
    const std::string n = std::to_string(node);
    std::string own = config;
    own.replace(own.find("-LUlastus01.bbs"), 15, "-LUlastus" + n + ".bbs");
    own.replace(own.find("-LGmax.log"), 10, "-LGmax" + n + ".log");
    board.root.write("node" + n + ".cfg", own);
    board.root.write("lastus" + n + ".bbs", last_user_record(node));
    board.root.write("max" + n + ".log", "");
    board.node_dirs.push_back(board.root.path());
    board.node_arguments.push_back("node" + n + ".cfg");
  }
}

// Every node in a directory of its own, all with one configuration that
// names the shared data file, bulletin and templates by their full names
// and the node's own log and last user file as names in its directory.
void own_directories(Board& board, int nodes) {
  const std::string shared = board.root.file("shared");
  fs::create_directory(shared);
  testing::copy_fixture("board", board.root);
  for (const char* name : {"day.scr", "day.for", "mecca.sh"}) {
    fs::rename(board.root.file(name), shared + "/" + name);
  }
  board.root.write("shared/kestrin.cfg",
                   testing::crlf_lines({"-MCsh " + shared + "/mecca.sh", "-LUlastus01.bbs", "-ND1",
                                        "-UP1", "-BBTest Board", "-DT" + shared + "/kestrin.dat",
                                        "-LGmax.log", "-OU" + shared + "/callers", "-CFkestrin.ctl",
                                        "-SC" + shared + "/day", "-FM...", "-EXSysop"}));
  for (int node = 1; node <= nodes; ++node) {
    const std::string dir = board.root.file("node" + std::to_string(node));
    fs::create_directory(dir);
    std::ofstream(dir + "/lastus01.bbs", std::ios::binary) << last_user_record(node);
    std::ofstream(dir + "/max.log", std::ios::binary);
    board.node_dirs.push_back(dir);
    board.node_arguments.push_back(shared + "/kestrin.cfg");
  }
}

std::string log_of_node(const Board& board, int node) {
  const std::string& dir = board.node_dirs[static_cast<size_t>(node - 1)];
  return dir == board.root.path() ? dir + "/max" + std::to_string(node) + ".log"
                                  : dir + "/max.log";
}

// Rounds of calls: in each, every node's caller logs off and all nodes run
// at once. After each round the bulletin holds every call once, and the
// day's minutes count each once. `meanwhile` runs beside the nodes.
void every_call_listed_once(const Board& board, const std::string& bulletin,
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
      std::ofstream(log_of_node(board, node), std::ios::binary | std::ios::app)
          << session_at(node, round);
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
    const std::map<std::string, int> entries = entries_of(board.root.read(bulletin));
    ASSERT_EQ(entries.size(), static_cast<size_t>(nodes * round)) << "round " << round;
    for (int r = 1; r <= round; ++r) {
      for (int node = 1; node <= nodes; ++node) {
        const auto found = entries.find(entry_key(node, r));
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
  Board board;
  one_directory(board, 8);
  every_call_listed_once(board, "callers.mec", "kestrin.dat", 12);
  EXPECT_EQ(board.root.read("callers.bbs"), board.root.read("callers.mec"));
  for (const char* leftover : {"callers2.mec", "scr.(x)", "for.(x)", "exc.(x)",
                               "kestrin.dat.new", "kestrin.lck"}) {
    EXPECT_FALSE(board.root.exists(leftover)) << leftover;
  }
}

TEST(RunLock, SixteenNodesFromDirectoriesOfTheirOwnListEveryCallOnce) {
  Board board;
  own_directories(board, 16);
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
  Board board;
  own_directories(board, 16);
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
