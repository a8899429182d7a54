// The boards that run today: Maximus 3.03 for UNIX and Maximus NG write
// their logs with LF line ends, name the caller without a user number and,
// under a telnet front end, write no "Caller at" line; they keep 468-byte
// last user records, written only when a caller logs on; and several nodes
// may share one log. The installation is tests/fixtures/ng, one
// configuration for every node.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/fixtures.h"
#include "support/maximus_log.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::Lines;
using testing::log_line;

Lines begin_of(int task, const std::string& time) {
  return {log_line('+', time, "Begin, v3.04a (task=" + std::to_string(task) + ")")};
}

// The caller's sign-off and the End line of a call that logged on.
Lines sign_off_of(const std::string& name, const std::string& time, int minutes) {
  const std::string m = std::to_string(minutes);
  return {log_line('+', time, name + " off-line. Calls=12, Len=" + m + ", Today=" + m),
          log_line(':', time, "End, v3.04a (5)"), ""};
}

// One whole call of a node as NG writes it under maxtel.
Lines telnet_call(int task, const std::string& name, const std::string& on,
                  const std::string& off, int minutes, const Lines& during = {}) {
  return testing::joined_lines({begin_of(task, on), {log_line('+', on, name + " calling")},
                                during, sign_off_of(name, off, minutes)});
}

struct NgBoard {
  NgBoard() {
    testing::copy_fixture("ng", t.dir);
    std::filesystem::create_directories(t.dir.file("log"));
    t.dir.write("log/max.log", "");
  }

  // The node's last user file as Maximus writes it when the caller logs on.
  void logs_on(int node, const std::string& name, unsigned speed = 57600, size_t size = 468) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "run/node/%02x", node);
    std::filesystem::create_directories(t.dir.file(folder));
    t.dir.write(std::string(folder) + "/lastus.bbs",
                testing::maximus_user_record(name, "Oslo", "", speed, size));
  }
  void log(const Lines& lines) {
    t.dir.write("log/max.log", t.dir.read("log/max.log") + testing::log_of(lines, "\n"));
  }
  // A run after the node's call, as the wrapper of maxtel starts it; node -1
  // runs without -NODE, so the node comes from the log.
  int run(int node) {
    if (node < 0) return testing::run_board(t, {"kestrin.cfg"});
    return testing::run_board(t, {"-NODE", std::to_string(node), "kestrin.cfg"});
  }
  // The lines between the bulletin's header and footer.
  std::vector<std::string> entries() const {
    std::vector<std::string> lines;
    const std::string bytes = t.dir.read("callers.mec");
    for (size_t from = 0, end; (end = bytes.find("\r\n", from)) != std::string::npos;
         from = end + 2) {
      lines.push_back(bytes.substr(from, end - from));
    }
    if (lines.size() < 2) return {};
    return std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
  }
  std::string below_panel() const { return testing::below_panel(t.console); }
  std::string status() const { return testing::status_line(t.console); }

  testing::TestRun t;
};

// What a run that lists nobody must leave as it was.
struct Listed {
  std::string bulletin, ten_records, history;
  static Listed of(const NgBoard& b) {
    return {b.t.dir.read("callers.mec"), testing::ten_records(b.t.dir.read("kestrin.dat")),
            b.t.dir.read("callers.jsonl")};
  }
  bool operator==(const Listed&) const = default;
};

// The last user file still holds the caller before: a refused or abandoned
// logon is never listed under that caller's name.
TEST(TodaysBoards, ACallerWhoNeverLoggedOnListsNobodyAndLeavesTheTotals) {
  const Lines bad_passwords = {
      log_line('!', "10:30:20", "Bad pwd \"secret\""), log_line('!', "10:30:25", "Bad pwd \"letmein\""),
      log_line('!', "10:30:31", "Bad pwd \"123456\""), log_line('!', "10:30:38", "Bad pwd \"qwerty\""),
      log_line('!', "10:30:44", "Bad pwd \"harold\"")};
  const struct {
    const char* what;
    Lines session;
  } cases[] = {
      {"a stranger not in the user list, then too slow",
       {log_line('+', "10:30:02", "Stranger Danger calling"),
        log_line('!', "10:30:09", "Stranger Danger not in userlist"),
        log_line('!', "10:30:10", "Too slow (current=0, needed=300)")}},
      {"five bad passwords for another member",
       testing::joined_lines({{log_line('+', "10:30:02", "Ingrid Novak calling")}, bad_passwords})},
      {"five bad passwords for the caller before himself",
       testing::joined_lines({{log_line('+', "10:30:02", "Harold Becker calling")}, bad_passwords})},
      {"NG's limit of three attempts",
       {log_line('+', "10:30:02", "Stranger Danger calling"),
        log_line('!', "10:30:40", "Too many invalid attempts: disconnecting")}},
      {"a hang-up at an NG prompt before the logon completed",
       {log_line('+', "10:30:02", "Harold Becker calling"),
        log_line(':', "10:30:15", "Caller hung up")}},
  };
  for (const auto& c : cases) {
    for (const int node : {1, -1}) {
      SCOPED_TRACE(std::string(c.what) + (node < 0 ? ", node from the log" : ", -NODE 1"));
      NgBoard b;
      b.logs_on(1, "Harold Becker");
      b.log(telnet_call(1, "Harold Becker", "10:00:00", "10:20:00", 20));
      ASSERT_EQ(b.run(node), 0);
      ASSERT_EQ(b.entries().size(), 1u);
      const Listed before = Listed::of(b);

      b.log(testing::joined_lines({begin_of(1, "10:30:00"), c.session,
                                   {log_line(':', "10:31:00", "End, v3.04a (2)"), ""}}));
      EXPECT_EQ(b.run(node), 0);
      EXPECT_EQ(b.status(), msg::not_logged_on);
      EXPECT_NE(b.below_panel().find("did not log on"), std::string::npos) << b.below_panel();
      EXPECT_TRUE(Listed::of(b) == before) << "nothing listed, nothing counted";

      // The next caller who logs on is listed as always.
      b.logs_on(1, "Ingrid Novak");
      b.log(telnet_call(1, "Ingrid Novak", "11:00:00", "11:05:00", 5));
      ASSERT_EQ(b.run(node), 0);
      const std::vector<std::string> entries = b.entries();
      ASSERT_EQ(entries.size(), 2u);
      EXPECT_EQ(entries[1].substr(0, 19), " 1|Ingrid Novak   |");
    }
  }
}

// NG writes every node into log/max.log: a node's call may span another's
// whole call, and a node restarted when its call ended waits at its Begin
// line while other nodes' calls come and go.
TEST(TodaysBoards, NodesSharingOneLogEachListTheirOwnCallerWithTheirOwnMinutes) {
  const std::string long_name = "Maximiliana Konstantinopoulou-Bergh";  // 35 characters
  NgBoard b;
  b.logs_on(1, "Harold Becker");
  b.log(testing::joined_lines({
      begin_of(1, "10:00:00"),
      {log_line('+', "10:00:20", "Harold Becker calling"),
       log_line('#', "10:02:00", "Msg to All, area 1, #10")},
      begin_of(2, "10:05:00"),
  }));
  b.logs_on(2, "Ingrid Novak");
  b.log(testing::joined_lines({{log_line('+', "10:05:30", "Ingrid Novak calling")},
                               sign_off_of("Ingrid Novak", "10:09:00", 4)}));
  ASSERT_EQ(b.run(2), 0);
  ASSERT_EQ(b.entries().size(), 1u);
  EXPECT_EQ(b.entries()[0], " 2|Ingrid Novak   | 57600|10:05:30|10:09:00|  4| 0| 0");

  // Node 2 waits for its next caller; node 1's call ends, then node 2 gets one.
  b.log(testing::joined_lines(
      {begin_of(2, "10:09:02"), sign_off_of("Harold Becker", "10:20:00", 20)}));
  ASSERT_EQ(b.run(1), 0);
  ASSERT_EQ(b.entries().size(), 2u);
  EXPECT_EQ(b.entries()[1], " 1|Harold Becker  | 57600|10:00:20|10:20:00| 20| 1| 0");
  EXPECT_NE(b.below_panel().find("log/max.log is shared with other nodes: a session of node 2"),
            std::string::npos)
      << b.below_panel();

  b.log(testing::joined_lines({begin_of(1, "10:20:02")}));
  b.logs_on(2, long_name);
  b.log(testing::joined_lines({{log_line('+', "10:25:00", long_name + " calling")},
                               sign_off_of(long_name, "10:33:00", 8)}));
  ASSERT_EQ(b.run(2), 0);
  ASSERT_EQ(b.entries().size(), 3u);
  EXPECT_EQ(b.entries()[2], " 2|Maximiliana Kon| 57600|10:25:00|10:33:00|  8| 0| 0");
  EXPECT_EQ(b.run(2), 0);
  EXPECT_EQ(b.status(), msg::listed_already);
  EXPECT_EQ(b.entries().size(), 3u);
}

// Lines of another node inside this node's session that must not be taken
// for its own: an End after another node's sign-off, a caller line of a
// node begun within it, a caller line of a node begun before it.
TEST(TodaysBoards, AnotherNodesLinesInsideASessionAreNotTakenForItsOwn) {
  const Lines ingrid_call = testing::joined_lines({begin_of(2, "10:05:00"),
                                                   {log_line('+', "10:05:30", "Ingrid Novak calling")},
                                                   sign_off_of("Ingrid Novak", "10:09:00", 4)});
  const struct {
    const char* what;
    Lines log;
    const char* status;
    const char* entry;  // the listed entry, for a call that is listed
  } cases[] = {
      {"a crashed call around another node's whole call",
       testing::joined_lines({begin_of(1, "10:00:00"),
                              {log_line('+', "10:00:20", "Harold Becker calling")}, ingrid_call}),
       msg::job_completed, " 1|Harold Becker  | 57600|10:00:20|        |  0| 0| 0"},
      {"no caller yet, and another node's call within",
       testing::joined_lines({begin_of(1, "10:00:00"), ingrid_call}), msg::no_caller, nullptr},
      {"a caller of a node begun before, then this node's caller",
       testing::joined_lines({begin_of(1, "10:00:00"),
                              {log_line('+', "10:00:10", "Ingrid Novak calling"),
                               log_line('+', "10:00:20", "Harold Becker calling")},
                              sign_off_of("Harold Becker", "10:20:00", 20)}),
       msg::job_completed, " 1|Harold Becker  | 57600|10:00:20|10:20:00| 20| 0| 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NgBoard b;
    b.logs_on(1, "Harold Becker");
    b.log(c.log);
    EXPECT_EQ(b.run(1), 0);
    EXPECT_EQ(b.status().substr(0, std::string(c.status).size()), c.status);
    if (c.entry == nullptr) continue;
    ASSERT_EQ(b.entries().size(), 1u);
    EXPECT_EQ(b.entries()[0], c.entry);
    EXPECT_NE(b.below_panel().find("is shared with other nodes"), std::string::npos);
  }
}

// The node names the last user file (run/node/NN/lastus.bbs, NN in two hex
// digits) and is what [NOD and the history show: given with -NODE by the
// wrapper, or taken from the session's Begin line (Maximus 3.03 started
// with -n0 picks its task for each call).
TEST(TodaysBoards, OneConfigurationServesNodes1And2And10) {
  for (const bool given : {true, false}) {
    SCOPED_TRACE(given ? "-NODE given" : "node from the Begin line");
    NgBoard b;
    const struct {
      int node;
      const char* name;
    } calls[] = {{1, "Harold Becker"}, {2, "Ingrid Novak"}, {10, "Jan de Vries"}};
    int hour = 10;
    for (const auto& call : calls) {
      b.logs_on(call.node, call.name);
      const std::string on = std::to_string(hour) + ":00:00", off = std::to_string(hour) + ":10:00";
      b.log(telnet_call(call.node, call.name, on, off, 10));
      ASSERT_EQ(b.run(given ? call.node : -1), 0);
      ++hour;
    }
    EXPECT_TRUE(std::filesystem::exists(b.t.dir.file("run/node/0a/lastus.bbs")));
    const std::vector<std::string> entries = b.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].substr(0, 18), " 1|Harold Becker  ");
    EXPECT_EQ(entries[1].substr(0, 18), " 2|Ingrid Novak   ");
    EXPECT_EQ(entries[2].substr(0, 18), "10|Jan de Vries   ");
    const std::string history = b.t.dir.read("callers.jsonl");
    for (const char* node : {"\"node\":1,", "\"node\":2,", "\"node\":10,"}) {
      EXPECT_NE(history.find(node), std::string::npos) << node;
    }
  }
}

// A name that holds the node cannot be used before the run knows it: the
// log's name must not need it unless -NODE gives it, and a log without a
// session tells no node.
TEST(TodaysBoards, ANameThatNeedsAnUnknownNodeStopsWithItsCause) {
  NgBoard b;
  std::string config = b.t.dir.read("kestrin.cfg");
  config.replace(config.find("-LGlog/max.log"), 14, "-LGlog/max{node:02x}.log");
  b.t.dir.write("kestrin.cfg", config);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"kestrin.cfg"}, {"-RESET", "kestrin.cfg"}}) {
    EXPECT_EQ(testing::run_board(b.t, arguments), 1) << arguments[0];
    EXPECT_EQ(b.status(), msg::log_missing);
    EXPECT_NE(b.below_panel().find("LG \"log/max{node:02x}.log\" names the node, and the run "
                                   "knows no node: give it with -NODE"),
              std::string::npos)
        << b.below_panel();
  }

  NgBoard empty;
  empty.log({log_line(':', "10:00:00", "Waiting for a caller")});
  EXPECT_EQ(empty.run(-1), 0);
  EXPECT_EQ(empty.status(), msg::no_session);
}

// Neither 3.03 started with -w nor NG under maxtel writes "Caller at": the
// speed comes from the last user record, and where that holds 0 (the local
// console) from the control file, as before.
TEST(TodaysBoards, TheSpeedComesFromTheLastUserRecordWhenTheLogGivesNone) {
  const struct {
    const char* what;
    unsigned record_speed;
    size_t record_size;
    bool speed_line;
    const char* control_file;
    const char* shown;
  } cases[] = {
      {"468-byte record", 38400, 468, false, nullptr, " 38400"},
      {"460-byte record of Maximus 2", 19200, 460, false, nullptr, " 19200"},
      {"the log's speed first", 38400, 468, true, nullptr, "  2400"},
      {"the local console, then the control file", 0, 468, false, "9600\n", "  9600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NgBoard b;
    b.logs_on(1, "Harold Becker", c.record_speed, c.record_size);
    if (c.control_file != nullptr) b.t.dir.write("kestrin1.ctl", c.control_file);
    const Lines speed = {log_line(':', "10:00:01", "Caller at 2400 bps")};
    b.log(testing::joined_lines({begin_of(1, "10:00:00"), c.speed_line ? speed : Lines{},
                                 {log_line('+', "10:00:20", "Harold Becker calling")},
                                 sign_off_of("Harold Becker", "10:20:00", 20)}));
    ASSERT_EQ(b.run(1), 0);
    ASSERT_EQ(b.entries().size(), 1u);
    EXPECT_EQ(b.entries()[0].substr(18, 7), "|" + std::string(c.shown)) << b.entries()[0];
  }
}

// MECCA ends with status 0 after errors and still writes a .bbs: its output
// tells, and the run says the bulletin was not compiled.
TEST(TodaysBoards, ACompileThatReportsErrorsIsNoCompile) {
  NgBoard b;
  std::string screen = b.t.dir.read("day.scr");
  screen.replace(screen.find("[yellow]Today"), 8, "[yelow]");
  b.t.dir.write("day.scr", screen);
  b.logs_on(1, "Harold Becker");
  b.log(telnet_call(1, "Harold Becker", "10:00:00", "10:20:00", 20));
  EXPECT_EQ(b.run(1), 1);
  EXPECT_EQ(b.status(), msg::not_compiled);
  EXPECT_EQ(testing::file_line(b.t.console), "CALLERS.BBS");
  EXPECT_NE(b.below_panel().find("\"sh mecca.sh callers.mec\" reported an error: Undefined symbol: "
                                 "yelow"),
            std::string::npos)
      << b.below_panel();
}

// A node may write several equal lines in one second: whole log lines are
// not taken for the repeated bytes a crash leaves.
TEST(TodaysBoards, EqualCompleteLogLinesKeepTheSessionsSignOff) {
  for (const int equal : {8, 40}) {
    SCOPED_TRACE(std::to_string(equal) + " equal lines");
    NgBoard b;
    b.logs_on(1, "Harold Becker");
    const Lines priv(static_cast<size_t>(equal),
                     log_line(':', "10:00:21", "Harold Becker Priv set to Transient"));
    b.log(telnet_call(1, "Harold Becker", "10:00:00", "10:20:00", 20, priv));
    ASSERT_EQ(b.run(1), 0);
    ASSERT_EQ(b.entries().size(), 1u);
    EXPECT_EQ(b.entries()[0], " 1|Harold Becker  | 57600|10:00:00|10:20:00| 20| 0| 0");
  }
}

// The example wrapper for maxtel -m: it runs max with maxtel's arguments,
// then KESTRIN for the node, and ends as max ended.
TEST(TodaysBoards, TheNgWrapperRunsMaxThenKestrinForTheNode) {
  const std::string wrapper = std::string(KESTRIN_SOURCE_DIR) + "/examples/maxtel-wrapper.sh";
  ASSERT_EQ(std::system(("sh -n " + wrapper).c_str()), 0);
  if (std::system("command -v shellcheck >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("shellcheck " + wrapper).c_str()), 0);
  }
  testing::ScratchDir dir;
  dir.write("max", "#!/bin/sh\necho \"max $*\" >>\"$(dirname \"$0\")/calls\"\nexit 3\n");
  dir.write("kestrin",
            "#!/bin/sh\necho \"kestrin $* in $(pwd)\" >>\"$(dirname \"$0\")/calls\"\nexit 0\n");
  std::filesystem::permissions(dir.file("max"), std::filesystem::perms::owner_all);
  std::filesystem::permissions(dir.file("kestrin"), std::filesystem::perms::owner_all);
  const std::string command = "MAX=" + dir.file("max") + " KESTRIN=" + dir.file("kestrin") +
                              " KESTRIN_DIR=" + dir.path() + " sh " + wrapper +
                              " -n2 -b57600 </dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "max's status is the wrapper's";
  EXPECT_EQ(dir.read("calls"),
            "max -n2 -b57600\nkestrin -NODE 2 kestrin.cfg in " + dir.path() + "\n");
}

}  // namespace
}  // namespace kestrin
