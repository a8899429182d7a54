// No call of the log is lost: the calls that no run listed (while the board
// was broken, while runs gave up on the lock, or when none ran at all) are
// listed by the next run that completes, oldest first, each one entry
// counted once with one history line. A session that lists nobody by
// design still lists nobody; sessions of an earlier day and those of a log
// that several nodes write are passed over with a note; a log that is not
// the one the memory knows gives its last session only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/messages.h"
#include "files/run_lock.h"
#include "support/board_runs.h"
#include "support/file_tree.h"
#include "support/fixtures.h"
#include "support/json_reader.h"
#include "support/maximus_log.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::LoggedCall;
using testing::TestRun;

const char* const history = "callers.jsonl";

// The fixture's board with a history and `up` for its UP statement, its
// call of Sample Caller listed.
void prepare(TestRun& t, const std::string& up = "-UP1") {
  testing::copy_fixture("board", t.dir);
  std::string config = t.dir.read("kestrin.cfg");
  config.replace(config.find("-UP1"), 4, up);
  t.dir.write("kestrin.cfg", config + "-HI" + history + "\r\n");
  ASSERT_EQ(testing::run_board(t), 0);
}

// How an entry of the fixture's Screen file begins: its number, the name.
std::string entry_head(int number, const std::string& name) {
  char head[32];
  std::snprintf(head, sizeof head, "%-4d%-13s", number, name.c_str());
  return head;
}

const std::string sample = entry_head(1, "Sample Caller");

std::vector<std::string> entry_heads(const TestRun& t) {
  std::vector<std::string> heads;
  for (const std::string& entry : testing::entry_lines(t.dir.read("callers.mec"))) {
    heads.push_back(entry.substr(0, 17));
  }
  return heads;
}

// The history's lines, which must all be whole JSON objects.
std::vector<testing::JsonObject> history_lines(const TestRun& t) {
  const auto lines = testing::read_json_lines(t.dir.read(history));
  EXPECT_TRUE(lines.has_value()) << t.dir.read(history);
  return lines.value_or(std::vector<testing::JsonObject>{});
}

// The entries the history's lines name, as entry_head gives them.
std::vector<std::string> history_heads(const TestRun& t) {
  std::vector<std::string> heads;
  for (const testing::JsonObject& line : history_lines(t)) {
    heads.push_back(entry_head(std::stoi(line.at("entry").text), line.at("name").text));
  }
  return heads;
}

// The day's totals as the data file holds them: of the 14th, nothing up.
std::vector<std::string> totals(int kb_down, int files_down, int messages, int minutes) {
  const auto total = [](int n) { return " " + std::to_string(n); };
  return {"03-14-1994", total(kb_down), " 0", total(files_down),
          " 0",         total(messages), total(minutes)};
}

// A run for the same call again: it lists nothing and changes no file.
void expect_listed_already(TestRun& t) {
  const auto before = testing::tree_of(t.dir.path());
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  EXPECT_TRUE(testing::tree_of(t.dir.path()) == before) << "a file was changed";
}

LoggedCall call_of(const std::string& caller, const std::string& start, long kilobytes) {
  return {.caller = caller, .start = start, .bytes = kilobytes * 1024};
}

const LoggedCall four_calls[] = {call_of("Ann Archer", "19:00", 2),
                                 call_of("Bob Baker", "19:10", 4),
                                 call_of("Cy Carter", "19:20", 6),
                                 call_of("Di Dunn", "19:30", 8)};
// Their entries, and the fixture's before them, oldest first.
const std::vector<std::string> five_entries = {
    sample, entry_head(2, "Ann Archer"), entry_head(3, "Bob Baker"), entry_head(4, "Cy Carter"),
    entry_head(5, "Di Dunn")};

TEST(CatchUp, FourCallsWhileTheScreenFileIsMissingAreListedOnceEachByTheFirstRunAfter) {
  for (const bool top : {true, false}) {
    SCOPED_TRACE(top ? "UP1: the newest at the top" : "UP0: the oldest first at the bottom");
    TestRun t;
    ASSERT_NO_FATAL_FAILURE(prepare(t, top ? "-UP1" : "-UP0"));
    const std::string screen = t.dir.read("day.scr");
    std::filesystem::remove(t.dir.file("day.scr"));
    for (const LoggedCall& call : four_calls) {
      testing::log_call(t.dir, call, "Oslo");
      EXPECT_EQ(testing::run_board(t), 1);
      EXPECT_EQ(testing::status_line(t.console), msg::screen_missing);
    }
    t.dir.write("day.scr", screen);
    ASSERT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
    std::vector<std::string> shown = five_entries;
    if (top) std::reverse(shown.begin(), shown.end());
    EXPECT_EQ(entry_heads(t), shown);
    EXPECT_EQ(testing::day_totals(t.dir), totals(158 + 2 + 4 + 6 + 8, 5, 1, 14 + 4));
    EXPECT_EQ(history_heads(t), five_entries);
    EXPECT_EQ(t.dir.read("callers.bbs"), t.dir.read("callers.mec")) << "compiled";
    expect_listed_already(t);
  }
}

// Maximus writes the last user file only for a caller who logs on; EX
// names the sysop, whose own calls are never listed.
TEST(CatchUp, ACallerRefusedAtLogonAndAnExcludedCallerAreNotListedAndCountNothing) {
  TestRun t;
  ASSERT_NO_FATAL_FAILURE(prepare(t));
  testing::log_call(t.dir, call_of("Ann Archer", "19:00", 2), "Oslo");
  LoggedCall refused = call_of("Eve Evans", "19:10", 16);
  refused.logs_on = false;
  testing::log_call(t.dir, refused);
  testing::log_call(t.dir, call_of("Sysop", "19:20", 32), "Here");
  testing::log_call(t.dir, call_of("Bob Baker", "19:30", 1), "Oslo");
  ASSERT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
  EXPECT_EQ(entry_heads(t),
            (std::vector<std::string>{entry_head(3, "Bob Baker"), entry_head(2, "Ann Archer"),
                                      sample}));
  EXPECT_EQ(testing::day_totals(t.dir), totals(158 + 2 + 1, 3, 1, 14 + 2));
  EXPECT_EQ(history_heads(t), (std::vector<std::string>{sample, entry_head(2, "Ann Archer"),
                                                        entry_head(3, "Bob Baker")}));
  expect_listed_already(t);
}

// The bulletin's last line, its footer.
std::string footer_of(const TestRun& t) {
  std::string bulletin = t.dir.read("callers.mec");
  bulletin.resize(bulletin.size() - 2);  // its CR LF
  return bulletin.substr(bulletin.rfind("\r\n") + 2);
}

// The day's first calls made while the Screen file is missing: the first
// run after it is back begins the day, keeps the day before once (KD), and
// lists them all in the day's bulletin as one run for each would have,
// the footer with the day's totals.
TEST(CatchUp, TheFirstCallsOfADayAreListedInItsBulletinAndTheDayBeforeIsKeptOnce) {
  for (const bool top : {true, false}) {
    SCOPED_TRACE(top ? "UP1: the newest at the top" : "UP0: the oldest first at the bottom");
    TestRun t;
    t.now.day = 13;
    ASSERT_NO_FATAL_FAILURE(prepare(t, top ? "-UP1" : "-UP0"));
    t.dir.write("kestrin.cfg", t.dir.read("kestrin.cfg") + "-KD2\r\n");
    const std::string day_before = t.dir.read("callers.mec");
    t.now.day = 14;
    const std::string screen = t.dir.read("day.scr");
    std::filesystem::remove(t.dir.file("day.scr"));
    for (const LoggedCall& call : {four_calls[0], four_calls[1]}) {
      testing::log_call(t.dir, call, "Oslo");
      EXPECT_EQ(testing::run_board(t), 1);
    }
    t.dir.write("day.scr", screen);
    testing::log_call(t.dir, four_calls[2], "Oslo");
    ASSERT_EQ(testing::run_board(t), 0);
    std::vector<std::string> shown = {entry_head(1, "Ann Archer"), entry_head(2, "Bob Baker"),
                                      entry_head(3, "Cy Carter")};
    if (top) std::reverse(shown.begin(), shown.end());
    EXPECT_EQ(entry_heads(t), shown);
    EXPECT_EQ(footer_of(t), "[yellow]Today    3 min,    12K down,   3 files");
    EXPECT_EQ(testing::day_totals(t.dir), totals(2 + 4 + 6, 3, 0, 3));
    EXPECT_TRUE(t.dir.read("callers1.mec") == day_before) << "the day before kept";
    EXPECT_FALSE(t.dir.exists("callers2.mec"));
    testing::log_call(t.dir, four_calls[3], "Oslo");
    ASSERT_EQ(testing::run_board(t), 0);
    EXPECT_TRUE(t.dir.read("callers1.mec") == day_before) << "kept once";
    EXPECT_EQ(testing::entry_lines(t.dir.read("callers.mec")).size(), 4u);
  }
}

// The calls before a last session that lists nobody (the sysop's own logon)
// are listed all the same, and the last one stays examined.
TEST(CatchUp, CallsBeforeALastSessionThatListsNobodyAreListed) {
  TestRun t;
  ASSERT_NO_FATAL_FAILURE(prepare(t));
  testing::log_call(t.dir, four_calls[0], "Oslo");  // and no run after it
  testing::log_call(t.dir, call_of("Sysop", "19:40", 32), "Here");
  ASSERT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
  EXPECT_EQ(entry_heads(t), (std::vector<std::string>{entry_head(2, "Ann Archer"), sample}));
  EXPECT_EQ(history_heads(t), (std::vector<std::string>{sample, entry_head(2, "Ann Archer")}));
  EXPECT_EQ(testing::day_totals(t.dir), totals(158 + 2, 2, 1, 14 + 1));
  expect_listed_already(t);
}

// Runs that waited for the lock in vain, and a call after which no run
// started at all: the next run lists them all.
TEST(CatchUp, CallsWhoseRunsGaveUpOnTheLockOrNeverRanAreListedByTheNext) {
  TestRun t;
  ASSERT_NO_FATAL_FAILURE(prepare(t));
  RunLock held;  // another node's run that takes too long
  ASSERT_EQ(take_run_lock(real_disk(), held, t.dir.path(), 0), LockResult::taken);
  for (const LoggedCall& call : {four_calls[0], four_calls[1]}) {
    testing::log_call(t.dir, call, "Oslo");
    EXPECT_EQ(testing::run_board(t, {}, {}, [](kestrin::Run& r) { r.lock_wait_seconds = 0; }), 1);
    EXPECT_EQ(testing::status_line(t.console), msg::lock_busy);
  }
  release_run_lock(held);
  testing::log_call(t.dir, four_calls[2], "Oslo");
  testing::log_call(t.dir, four_calls[3], "Oslo");
  ASSERT_EQ(testing::run_board(t), 0);
  std::vector<std::string> shown = five_entries;
  std::reverse(shown.begin(), shown.end());
  EXPECT_EQ(entry_heads(t), shown);
  EXPECT_EQ(history_heads(t), five_entries);
  EXPECT_EQ(testing::day_totals(t.dir), totals(158 + 2 + 4 + 6 + 8, 5, 1, 14 + 4));
}

// A run after midnight lists the day's calls; the calls of the evening
// before belong to the day before's bulletin, and the run says how many it
// passed over. The last session is listed whatever its day.
TEST(CatchUp, SessionsOfAnEarlierDayArePassedOverWithANoteButTheLastIsListed) {
  const struct {
    const char* what;
    std::vector<LoggedCall> calls;  // the last one listed
    const char* note;
  } cases[] = {
      {"the last call after midnight",
       {{.caller = "Ann Archer", .start = "23:10", .day = "13 Mar"},
        {.caller = "Bob Baker", .start = "23:40", .day = "13 Mar"},
        {.caller = "Cy Carter", .start = "00:20", .day = "14 Mar"}},
       "2 sessions of max.log since the last one examined began on an earlier day and were not "
       "listed"},
      {"the last call before midnight",
       {{.caller = "Ann Archer", .start = "23:10", .day = "13 Mar"},
        {.caller = "Bob Baker", .start = "23:55", .day = "13 Mar"}},
       "1 session of max.log since the last one examined began on an earlier day and was not "
       "listed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun t;
    t.now.day = 13;
    ASSERT_NO_FATAL_FAILURE(prepare(t));
    for (const LoggedCall& call : c.calls) testing::log_call(t.dir, call, "Oslo");
    t.now = {1994, 3, 14, 0, 25, 0, 0};
    ASSERT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
    EXPECT_EQ(entry_heads(t), std::vector<std::string>{entry_head(1, c.calls.back().caller)});
    EXPECT_NE(testing::below_panel(t.console).find(c.note), std::string::npos)
        << testing::below_panel(t.console);
    EXPECT_EQ(testing::day_totals(t.dir), totals(0, 0, 0, 1));
    EXPECT_EQ(history_lines(t).size(), 2u) << "the day before's call, and the last one";
  }
}

// Which caller a session of a shared log had, only the last user record
// tells, and it knows the last caller alone.
TEST(CatchUp, ALogThatSeveralNodesWriteIsNotCaughtUp) {
  for (const bool node_given : {false, true}) {
    SCOPED_TRACE(node_given ? "-NODE 1" : "the node from the log");
    TestRun t;
    ASSERT_NO_FATAL_FAILURE(prepare(t));
    testing::log_call(t.dir, {.caller = "Ann Archer", .start = "19:00"}, "Oslo");
    testing::log_call(t.dir, {.caller = "Bob Baker", .start = "19:05", .task = 2}, "Oslo");
    testing::log_call(t.dir, {.caller = "Cy Carter", .start = "19:30"}, "Oslo");
    const std::vector<std::string> node =
        node_given ? std::vector<std::string>{"-NODE", "1"} : std::vector<std::string>{};
    ASSERT_EQ(testing::run_board(t, node), 0);
    EXPECT_EQ(entry_heads(t), (std::vector<std::string>{entry_head(2, "Cy Carter"), sample}));
    EXPECT_NE(testing::below_panel(t.console)
                  .find("1 session of max.log since the last one examined was not listed: "
                        "other nodes write that log too"),
              std::string::npos)
        << testing::below_panel(t.console);
  }
}

// A rotated log: the session the memory knows is no longer where it was.
TEST(CatchUp, ANewLogGivesItsLastSessionOnly) {
  const struct {
    const char* what;
    std::vector<LoggedCall> calls;
  } cases[] = {
      {"shorter than where the remembered session began", {four_calls[2]}},
      {"with another line where the remembered session began",
       {four_calls[0], four_calls[1], four_calls[2]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun t;
    ASSERT_NO_FATAL_FAILURE(prepare(t));
    t.dir.write("max.log", "");
    for (const LoggedCall& call : c.calls) testing::log_call(t.dir, call, "Oslo");
    ASSERT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(entry_heads(t), (std::vector<std::string>{entry_head(2, "Cy Carter"), sample}));
    EXPECT_EQ(history_lines(t).size(), 2u);
  }
}

// A caught-up entry is named as its caller line names it; what only the last
// user record holds (the city, the speed where the log gives none) is the
// entry's only when the record's caller is the session's.
TEST(CatchUp, ACaughtUpEntryTakesTheRecordsValuesOnlyWhenItIsItsCallers) {
  TestRun t;
  ASSERT_NO_FATAL_FAILURE(prepare(t));
  testing::log_call(t.dir, {.caller = "Ann Archer", .start = "19:00", .speed = 0});
  testing::log_call(t.dir, {.caller = "Bob Baker", .start = "19:10", .speed = 0});
  testing::log_call(t.dir, {.caller = "Ann Archer", .start = "19:20", .speed = 0});
  t.dir.write("lastus01.bbs", testing::maximus_user_record("Ann Archer", "Annville", "", 9600));
  ASSERT_EQ(testing::run_board(t), 0);
  const std::vector<testing::JsonObject> lines = history_lines(t);
  ASSERT_EQ(lines.size(), 4u);
  const auto values = [](const testing::JsonObject& line) {
    return line.at("name").text + "|" + line.at("city").text + "|" + line.at("speed").text;
  };
  EXPECT_EQ(values(lines[1]), "Ann Archer|Annville|9600");
  EXPECT_EQ(values(lines[2]), "Bob Baker||null");
  EXPECT_EQ(values(lines[3]), "Ann Archer|Annville|9600");
  const std::vector<std::string> entries = testing::entry_lines(t.dir.read("callers.mec"));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].substr(0, 28), entry_head(3, "Bob Baker") + std::string(11, ' '));
  EXPECT_EQ(entries[2].substr(0, 28), entry_head(2, "Ann Archer") + "Annville   ");
}

}  // namespace
}  // namespace kestrin
