// A run that holds the lock and is stopped (SIGSTOP) in the middle of its
// work, on a board of eight nodes in one directory, each with a log and a
// last user file of its own. The others, which wait longer than it is
// stopped, take their turns once it goes on, and every call is listed and
// counted once; those that wait less give up, and each leaves its call to
// its node's next run, which lists it before its own. The times are scaled
// down from a holder stopped 130 s and a wait of 180 s.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/messages.h"
#include "support/node_boards.h"
#include "support/run_in_child.h"
#include "support/state_run.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::EndedRun;
using testing::NodeBoard;

constexpr int nodes = 8;

// Node 1's run stops itself before its first operation on `stops_at` and
// stays stopped that long; the others wait for the lock as long as given.
struct Holder {
  std::string stops_at;
  std::chrono::milliseconds stopped;
  double others_wait;
};

testing::ChildRun run_of(const NodeBoard& board, int node) {
  testing::ChildRun how;
  how.directory = board.node_dirs[static_cast<size_t>(node - 1)];
  how.arguments = {board.node_arguments[static_cast<size_t>(node - 1)]};
  return how;
}

// How each node's run ended, by node.
using Ends = std::map<int, EndedRun>;
using Started = std::map<int, testing::StartedRun>;

Ends ends_of(Started& started) {
  Ends ended;
  for (auto& [node, run] : started) ended[node] = testing::wait_for_end(run);
  started.clear();
  return ended;
}

// The holder's run, stopped once it has the lock; the others started then,
// and waited for while it is stopped when they give up before it goes on.
Ends round_with_holder(const NodeBoard& board, const Holder& holder) {
  testing::ChildRun how = run_of(board, 1);
  how.stops_at = holder.stops_at;
  Started held{{1, testing::start_run(how)}};
  EXPECT_TRUE(testing::wait_until_stopped(held[1])) << "the holder never stopped";
  const auto stop = std::chrono::steady_clock::now();
  Started others;
  for (int node = 2; node <= nodes; ++node) {
    how = run_of(board, node);
    how.lock_wait_seconds = holder.others_wait;
    others[node] = testing::start_run(how);
  }
  Ends ended;
  const bool they_give_up = holder.stopped > std::chrono::duration<double>(holder.others_wait);
  if (they_give_up) ended = ends_of(others);
  std::this_thread::sleep_until(stop + holder.stopped);
  ::kill(held[1].pid, SIGCONT);
  ended.merge(ends_of(held));
  ended.merge(ends_of(others));
  return ended;
}

// Every node's caller logs off and every node runs at once; with a holder,
// the others start once it has stopped.
Ends round_of_calls(const NodeBoard& board, int round, const Holder* holder = nullptr) {
  for (int node = 1; node <= nodes; ++node) testing::call_ends(board, node, round);
  if (holder != nullptr) return round_with_holder(board, *holder);
  Started started;
  for (int node = 1; node <= nodes; ++node) started[node] = testing::start_run(run_of(board, node));
  return ends_of(started);
}

void expect_completed(const Ends& ended, int from_node = 1) {
  for (int node = from_node; node <= nodes; ++node) {
    const EndedRun& end = ended.at(node);
    EXPECT_EQ(end.status, 0) << "node " << node << ": " << end.sentence;
    EXPECT_EQ(end.sentence.substr(0, 16), msg::job_completed) << "node " << node;
  }
}

// The calls of these rounds, each node's of each, are listed once, no
// other is, and the day's minutes count each once.
void expect_listed_once(const NodeBoard& board, const std::vector<std::pair<int, int>>& calls) {
  const std::map<std::string, int> entries = testing::entries_of(board.root.read("callers.mec"));
  EXPECT_EQ(entries.size(), calls.size());
  for (const auto& [node, round] : calls) {
    const auto found = entries.find(testing::entry_key(node, round));
    EXPECT_TRUE(found != entries.end() && found->second == 1)
        << "node " << node << ", round " << round << " is lost or doubled";
  }
  const std::vector<std::string> records = testing::record_texts(board.root.read("kestrin.dat"));
  EXPECT_EQ(records[9], " " + std::to_string(calls.size())) << "the day's minutes";
}

// Each node of each of the rounds 1 to `last`.
std::vector<std::pair<int, int>> every_call(int last) {
  std::vector<std::pair<int, int>> calls;
  for (int round = 1; round <= last; ++round) {
    for (int node = 1; node <= nodes; ++node) calls.emplace_back(node, round);
  }
  return calls;
}

struct LockHolder : ::testing::Test {
  LockHolder() {
    testing::one_directory(board, nodes);
    expect_completed(round_of_calls(board, 1));
  }
  NodeBoard board;
};

TEST_F(LockHolder, StoppedForLessThanTheOthersWaitEveryCallIsListedOnce) {
  const Holder holder{"callers2.mec", 1300ms, 1.8};
  expect_completed(round_of_calls(board, 2, &holder));
  expect_listed_once(board, every_call(2));
}

TEST_F(LockHolder, StoppedForLongerThanTheOthersWaitTheirCallsAreListedByTheirNextRuns) {
  const Holder holder{"kestrin.dat.new", 1800ms, 1.3};
  const Ends ended = round_of_calls(board, 2, &holder);
  EXPECT_EQ(ended.at(1).status, 0) << ended.at(1).sentence;
  for (int node = 2; node <= nodes; ++node) {
    EXPECT_EQ(ended.at(node).status, 1) << "node " << node;
    EXPECT_EQ(ended.at(node).sentence, msg::lock_busy) << "node " << node;
  }
  std::vector<std::pair<int, int>> listed = every_call(1);
  listed.emplace_back(1, 2);
  expect_listed_once(board, listed);

  expect_completed(round_of_calls(board, 3));
  expect_listed_once(board, every_call(3));
}

}  // namespace
}  // namespace kestrin
