// Which sessions of a log a run catches up: those after the one the memory
// knows and before the last, of the run's day and of a log one node writes;
// nothing for a log the memory does not know as it is.
#include "capture/catch_up.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/last_session.h"
#include "files/record_access.h"
#include "support/maximus_log.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::LoggedCall;

// A log written call by call, and where each session's start marker is.
struct HandMadeLog {
  HandMadeLog() { t.names.log_file_name = "max.log"; }

  void add(const LoggedCall& call) {
    const testing::Lines lines = testing::lines_of_call(call);
    starts.push_back(static_cast<long>(log.size() + lines[0].find(" MAX  Begin, ")) + 1);
    log += testing::log_of(lines);
  }

  // The memory of a run that examined the session (-1: none; and the
  // log as it is written now).
  ListingMemory memory_of(int session) {
    t.dir.write("max.log", log);
    if (session < 0) return {};
    const FileId file = open_binary_for_reading(t.files, "max.log");
    const SessionMark mark = mark_of_session(t.files, "max.log", file, file_length(t.files, file),
                                             starts.at(static_cast<size_t>(session)));
    close(t.files, file);
    return {{mark}, {}};
  }

  CatchUp catch_up(const ListingMemory& memory, int task = any_task) {
    t.dir.write("max.log", log);
    const FileId file = open_binary_for_reading(t.files, "max.log");
    const CatchUp found = sessions_to_catch_up(t.context, t.names, memory, task, file, starts.back());
    close(t.files, file);
    return found;
  }

  // The sessions caught up, as their numbers in the log (from 0).
  std::vector<int> numbers_of(const CatchUp& c) const {
    std::vector<int> numbers;
    for (const CaughtUpSession& s : c.sessions) {
      for (size_t n = 0; n < starts.size(); ++n) {
        if (starts[n] == s.start) numbers.push_back(static_cast<int>(n));
      }
    }
    return numbers;
  }

  testing::TestRun t;  // on the 14th of March
  std::string log;
  std::vector<long> starts;
};

LoggedCall on(const std::string& day, int task = 1) {
  LoggedCall call{.caller = "Ann Archer"};
  call.day = day;
  call.task = task;
  return call;
}

TEST(SessionsToCatchUp, AreThoseBetweenTheKnownOneAndTheLastEachEndingWhereTheNextBegins) {
  HandMadeLog l;
  for (int n = 0; n < 5; ++n) l.add(on("14 Mar"));
  const CatchUp c = l.catch_up(l.memory_of(1));
  ASSERT_EQ(l.numbers_of(c), (std::vector<int>{2, 3}));
  EXPECT_EQ(c.sessions[0].next, l.starts[3]);
  EXPECT_EQ(c.sessions[1].next, l.starts[4]) << "the last ends where the log's last begins";
  EXPECT_EQ(c.earlier_days, 0);
  EXPECT_EQ(c.other_nodes, 0);
  EXPECT_EQ(l.numbers_of(l.catch_up(l.memory_of(1), 1)), (std::vector<int>{2, 3}))
      << "the node given is the log's";
}

// Nothing to catch up: the last session is all there is to list.
TEST(SessionsToCatchUp, NoneWhenTheMemoryDoesNotKnowTheLogAsItIs) {
  HandMadeLog l;
  for (int n = 0; n < 4; ++n) l.add(on("14 Mar"));
  EXPECT_TRUE(l.catch_up(l.memory_of(-1)).sessions.empty()) << "a log never examined";
  EXPECT_TRUE(l.catch_up(l.memory_of(3)).sessions.empty()) << "the last one is the known one";
  ListingMemory other_log = l.memory_of(0);
  other_log.sessions[0].log = "00000000000000a1";
  EXPECT_TRUE(l.catch_up(other_log).sessions.empty()) << "only another log's session is known";
  const ListingMemory known = l.memory_of(1);
  // A new log, another line where the known session began.
  const std::string rotated = l.log;
  l.log.replace(static_cast<size_t>(l.starts[1]) - 3, 2, "59");
  EXPECT_TRUE(l.catch_up(known).sessions.empty()) << "a rotated log";
  l.log = rotated;
  EXPECT_EQ(l.numbers_of(l.catch_up(known)), (std::vector<int>{2}));
}

TEST(SessionsToCatchUp, PassesOverSessionsOfAnEarlierDay) {
  const struct {
    const char* day;  // of the session between the known one and the last
    bool listed;
  } cases[] = {
      {"14 Mar", true},
      {"13 Mar", false},
      {"14 Feb", false},  // the same day of another month
      {"14 M\x84r", true},  // a translated board's month (code page 437): the day tells
      {"13 M\x84r", false},
      {" 9 Mar", false},
      {"xx Mar", true},  // no date that can be read: never passed over on a guess
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    HandMadeLog l;
    l.add(on("13 Mar"));
    l.add(on(c.day));
    l.add(on("14 Mar"));
    const CatchUp caught = l.catch_up(l.memory_of(0));
    EXPECT_EQ(l.numbers_of(caught), c.listed ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(caught.earlier_days, c.listed ? 0 : 1);
  }
}

// A day written with a blank for its tens, as some boards write it, is a day
// all the same.
TEST(SessionsToCatchUp, ADayOfOneDigitIsTheRunsDay) {
  HandMadeLog l;
  l.t.now.day = 9;
  for (int n = 0; n < 3; ++n) l.add(on(" 9 Mar"));
  EXPECT_EQ(l.numbers_of(l.catch_up(l.memory_of(0))), (std::vector<int>{1}));
}

TEST(SessionsToCatchUp, PassesOverEverySessionOfALogThatSeveralNodesWrite) {
  for (const int task : {any_task, 1}) {
    SCOPED_TRACE(task == any_task ? "the node from the log" : "node 1 given");
    HandMadeLog l;
    l.add(on("14 Mar"));
    l.add(on("14 Mar"));
    l.add(on("14 Mar", 2));
    l.add(on("14 Mar"));
    l.add(on("14 Mar"));
    const CatchUp c = l.catch_up(l.memory_of(0), task);
    EXPECT_TRUE(c.sessions.empty());
    EXPECT_EQ(c.other_nodes, 2) << "node 1's sessions between";
  }
}

}  // namespace
}  // namespace kestrin
