// The history file (HI): one JSON line per listed call, appended once the
// bulletin lists it, exactly once however the run ends and is run again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/cut_run.h"
#include "support/fault_moments.h"
#include "support/file_tree.h"
#include "support/fixtures.h"
#include "support/json_reader.h"
#include "support/state_run.h"
#include "support/test_run.h"
#include "support/unprivileged.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::Ending;
using testing::JsonValue;
using testing::TestRun;

// Runs the board on scratch copies of the test installation, with a history file named in the
// configuration, and compares that file with the line the call must give. A test copies the
// fixture, adds the statement, runs and reads the result back. The tests of interrupted runs make
// a file operation fail, or end the run at a chosen one, and then run again in the same directory
// to see the missing line added. What must hold throughout is that the history and the bulletin
// agree, each call being in both once.
const char* const history = "callers.jsonl";

// Call it after copy_fixture: it reads the configuration that is there and writes it back with
// "-HIcallers.jsonl" at the end.
void add_history_statement(const TestRun& t) {
  t.dir.write("kestrin.cfg", t.dir.read("kestrin.cfg") + "-HI" + history + "\r\n");
}

// Splits at each line feed and drops it. An empty text gives no lines and passes; "a\nb" gives
// only "a" and fails the check below, since start then stands at 2 and the size is 3.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the history ends inside a line";
  return lines;
}

JsonValue text(const std::string& t) { return {JsonValue::Kind::string, t}; }
// A number keeps its spelling as text; only the kind tells 23 from "23".
JsonValue number(const std::string& t) { return {JsonValue::Kind::number, t}; }

// The fixture's call: what its bulletin entry shows and the log gives.
std::map<std::string, JsonValue> fixture_call(int entry) {
  // Only the entry number varies: the call that append_next_call adds is expected to give the same
  // values otherwise. The minutes are whole ones, 17:58:15 to 18:12:20 being 14 minutes and 5
  // seconds.
  return {{"date", text("1994-03-14")},  {"logon", text("17:58:15")},
          {"logoff", text("18:12:20")},  {"node", number("1")},
          {"name", text("Sample Caller")}, {"city", text("Springfield")},
          {"alias", text("Sample Caller")}, {"user", number("23")},
          {"calls", number("57")},       {"minutes", number("14")},
          {"speed", number("14400")},    {"messages", number("1")},
          {"files_down", number("1")},   {"kb_down", number("158")},
          {"files_up", number("0")},     {"kb_up", number("0")},
          {"entry", number(std::to_string(entry))}};
}

TEST(History, OneLinePerListedCallExactlyAsTheBulletinListsIt) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  add_history_statement(t);
  ASSERT_EQ(testing::run_board(t), 0);
  // Compared as bytes, because this alone fixes the order of the fields and the lack of spaces;
  // the map used for the later comparison has no order of its own.
  EXPECT_EQ(t.dir.read(history),
            "{\"date\":\"1994-03-14\",\"logon\":\"17:58:15\",\"logoff\":\"18:12:20\",\"node\":1,"
            "\"name\":\"Sample Caller\",\"city\":\"Springfield\",\"alias\":\"Sample Caller\","
            "\"user\":23,\"calls\":57,\"minutes\":14,\"speed\":14400,\"messages\":1,"
            "\"files_down\":1,\"kb_down\":158,\"files_up\":0,\"kb_up\":0,\"entry\":1}\n");
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  testing::append_next_call(t.dir);
  ASSERT_EQ(testing::run_board(t), 0);
  const std::vector<std::string> lines = lines_of(t.dir.read(history));
  ASSERT_EQ(lines.size(), 2u) << "a call listed already adds no line";
  for (int entry = 1; entry <= 2; ++entry) {
    SCOPED_TRACE("entry " + std::to_string(entry));
    // Entries count from 1 and the vector from 0.
    EXPECT_EQ(testing::read_json_object(lines[entry - 1]), fixture_call(entry));
  }
  EXPECT_NE(t.dir.read("callers.mec")
                .find("\r\n2   Sample CallerSpringfield5:58pm  6:12pm  14    158"),
            std::string::npos);
}

// What callers type reaches the history as JSON strings that read back to
// the same text, in UTF-8.
TEST(History, TextsAreEscapedAndInUtf8) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  add_history_statement(t);
  // Quotes, a backslash and the letters of code page 437; DEL ends the name
  // as any control byte does.
  const std::string name = "Ann \"Ace\" O\\Brien\x7fM\x81ller";
  const std::string city = "Z\x81rich \xE1";
  std::string user(93, '\0');
  user.replace(0, name.size(), name);
  user.replace(36, city.size(), city);
  // The log names the caller by the alias of the record.
  user.replace(72, 11, "J\x81rgen \"JJ\"");
  t.dir.write("lastus01.bbs", user);
  std::string log = t.dir.read("max.log");
  for (size_t at; (at = log.find("Sample Caller")) != std::string::npos;) {
    log.replace(at, 13, "J\x81rgen \"JJ\"");
  }
  t.dir.write("max.log", log);
  ASSERT_EQ(testing::run_board(t), 0);
  const std::string line = t.dir.read(history);
  EXPECT_NE(line.find("\"name\":\"Ann \\\"Ace\\\" O\\\\Brien\",\"city\":\"Z\xC3\xBCrich"),
            std::string::npos)
      << line;
  const auto values = testing::read_json_object(lines_of(line).at(0));
  ASSERT_TRUE(values.has_value()) << line;
  EXPECT_EQ(values->at("name"), text("Ann \"Ace\" O\\Brien"));
  EXPECT_EQ(values->at("city"), text("Z\xC3\xBCrich \xC3\x9F"));
  EXPECT_EQ(values->at("alias"), text("J\xC3\xBCrgen \"JJ\""));
  EXPECT_NE(t.dir.read("callers.mec").find("1   " + name.substr(0, 13)), std::string::npos)
      << "the bulletin keeps the PC character set";
}

// The history is written after the bulletin: a refused write stops the run
// with the history's sentence, the bulletin lists the call, and the next
// run adds the line the note holds, once.
TEST(History, ARefusedAppendIsMadeByTheNextRun) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  add_history_statement(t);
  // A line that is there already shows that neither the refused write nor the later append touches
  // what came before.
  t.dir.write(history, "{\"earlier\":1}\n");
  EXPECT_EQ(testing::run_board(t, {}, testing::fail_nth_on_file(FileOp::write, history, 1,
                                                                err::disk_full)),
            1);
  EXPECT_EQ(testing::status_line(t.console), msg::cannot_write_history);
  EXPECT_EQ(testing::file_line(t.console), "CALLERS.JSONL");
  EXPECT_EQ(t.dir.read(history), "{\"earlier\":1}\n");
  EXPECT_NE(t.dir.read("callers.mec").find("1   Sample Caller"), std::string::npos);

  EXPECT_EQ(testing::run_board(t), 0);
  // The rerun finds the call in the bulletin and says so, yet still adds the history line left
  // over; the bulletin's state alone does not decide whether the history is finished.
  EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  const std::vector<std::string> lines = lines_of(t.dir.read(history));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "{\"earlier\":1}");
  EXPECT_EQ(testing::read_json_object(lines[1]), fixture_call(1));
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(lines_of(t.dir.read(history)).size(), 2u) << "the note is done once";
}

// A history that cannot be written at all, and how the sysop mends it.
struct BrokenHistory {
  const char* name;
  const char* hi;  // the HI value
  std::function<void(const TestRun&)> make, mend;
  bool unprivileged = false;  // refused only to a user who is not root
};

void PrintTo(const BrokenHistory& c, std::ostream* out) { *out << c.name; }

// A history the run cannot write (its configuration is right: a directory
// that is not there, or a directory at HI's name, is the configuration's
// fault, and stops the run as it is read).
const BrokenHistory broken_histories[] = {
    {"DirectoryReadOnly", "hist\\callers.jsonl",
     [](const TestRun& t) {
       std::filesystem::create_directory(t.dir.file("hist"));
       std::filesystem::permissions(t.dir.file("hist"), std::filesystem::perms(0555));
     },
     [](const TestRun& t) {
       std::filesystem::permissions(t.dir.file("hist"), std::filesystem::perms(0755));
     },
     true},
    {"ALinkAtItsName", "hist\\callers.jsonl",
     [](const TestRun& t) {
       std::filesystem::create_directory(t.dir.file("hist"));
       t.dir.write("hist/elsewhere.jsonl", "");
       std::filesystem::create_symlink("elsewhere.jsonl", t.dir.file("hist/callers.jsonl"));
     },
     [](const TestRun& t) {
       std::filesystem::remove(t.dir.file("hist/callers.jsonl"));
       EXPECT_EQ(t.dir.read("hist/elsewhere.jsonl"), "") << "written through the link";
     }},
};

// A run: its exit status and status line, as user nobody where the case
// asks for it (-1 when root cannot be given up).
std::pair<int, std::string> run_as(TestRun& t, bool unprivileged) {
  const auto run = [&] {
    const int status = testing::run_board(t);
    return std::pair(status, testing::status_line(t.console));
  };
  if (!unprivileged) return run();
  if (!testing::give_to_nobody(t.dir.path())) return {-1, ""};
  const testing::UnprivilegedResult child = testing::run_unprivileged([&] {
    const auto [status, sentence] = run();
    return std::to_string(status) + " " + sentence;
  });
  if (!child.ran) return {-1, ""};
  return {std::stoi(child.failure), child.failure.substr(child.failure.find(' ') + 1)};
}

class HistoryNotWritten : public ::testing::TestWithParam<BrokenHistory> {};

// The history never holds the bulletin back: each call is listed and
// compiled, the run ends with the history's sentence, and once the history
// can be written the next call's run adds the lines left, in their order,
// then its own, each once.
TEST_P(HistoryNotWritten, StillListsAndCompilesTheCallAndTheLinesComeOnceItIsMended) {
  const BrokenHistory& c = GetParam();
  TestRun t;
  testing::copy_fixture("board", t.dir);
  t.dir.write("kestrin.cfg", t.dir.read("kestrin.cfg") + "-HI" + c.hi + "\r\n");
  c.make(t);
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE("call " + std::to_string(call));
    if (call > 1) testing::append_next_call(t.dir);
    const auto [status, sentence] = run_as(t, c.unprivileged);
    if (status == -1) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(sentence, msg::cannot_write_history);
    const std::vector<std::string> entries = testing::entry_lines(t.dir.read("callers.bbs"));
    ASSERT_EQ(entries.size(), static_cast<size_t>(call)) << "the compiled bulletin lists it";
    EXPECT_EQ(entries[0].substr(0, 17), std::to_string(call) + "   Sample Caller");
    EXPECT_EQ(testing::day_totals(t.dir)[3], " " + std::to_string(call)) << "counted";
  }
  c.mend(t);
  testing::append_next_call(t.dir);
  ASSERT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console).substr(0, 16), msg::job_completed);
  const std::string name = "hist/callers.jsonl";
  const auto lines = testing::read_json_lines(t.dir.read(name));
  ASSERT_TRUE(lines.has_value()) << t.dir.read(name);
  ASSERT_EQ(lines->size(), 3u) << t.dir.read(name);
  for (int entry = 1; entry <= 3; ++entry) {
    EXPECT_EQ((*lines)[entry - 1].at("entry"), number(std::to_string(entry)));
  }
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::listed_already);
  EXPECT_EQ(testing::read_json_lines(t.dir.read(name))->size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(History, HistoryNotWritten, ::testing::ValuesIn(broken_histories),
                         [](const auto& info) { return std::string(info.param.name); });

// The history holds the lines `before` and then the fixture's call as
// entries 1 and 2, one whole JSON object a line.
void expect_two_calls_after(const std::string& text, const std::string& before) {
  EXPECT_EQ(text.substr(0, before.size()), before) << text;
  const auto lines = testing::read_json_lines(text);
  ASSERT_TRUE(lines.has_value()) << text;
  const auto earlier = static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  ASSERT_EQ(lines->size(), earlier + 2) << text;
  EXPECT_EQ((*lines)[earlier], fixture_call(1));
  EXPECT_EQ((*lines)[earlier + 1], fixture_call(2));
}

// A run whose history line cannot be written (as `fault` makes it), the
// history then put back as `mend` does with the lines `earlier`: the next
// call's run writes the waiting line and its own after them.
void expect_line_waits_and_goes_after(TestRun& t, const FaultHook& fault, const std::string& name,
                                      const std::string& earlier,
                                      const std::function<void()>& mend) {
  EXPECT_EQ(testing::run_board(t, {}, fault), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::cannot_write_history);
  mend();
  testing::append_next_call(t.dir);
  ASSERT_EQ(testing::run_board(t), 0);
  expect_two_calls_after(t.dir.read(name), earlier);
}

// The history's directory away for a while (a share not mounted, a
// directory being moved) once the run has read its configuration: the
// lines wait, and then go after the lines the history held all the time,
// over none of them.
TEST(History, LinesThatWaitedForAHistoryAwayForAWhileGoAfterItsLines) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  t.dir.write("kestrin.cfg", t.dir.read("kestrin.cfg") + "-HIhist\\callers.jsonl\r\n");
  std::filesystem::create_directory(t.dir.file("hist"));
  const std::string earlier = "{\"earlier\":1}\n{\"earlier\":2}\n";
  t.dir.write("hist/callers.jsonl", earlier);
  bool away = false;
  const auto goes_away = [&](FileOp, const std::string& path) {
    if (!away && path.find("callers.jsonl") != std::string::npos) {
      std::filesystem::rename(t.dir.file("hist"), t.dir.file("hist.away"));
      away = true;
    }
    return 0;
  };
  expect_line_waits_and_goes_after(t, goes_away, "hist/callers.jsonl", earlier, [&] {
    std::filesystem::rename(t.dir.file("hist.away"), t.dir.file("hist"));
  });
}

// The history itself missing when the call was listed, then put back with
// its lines: the line that waited goes after them, over none of them.
TEST(History, ALineNotedForAMissingHistoryGoesAfterTheLinesPutBack) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  t.dir.write("kestrin.cfg", t.dir.read("kestrin.cfg") + "-HIcallers.jsonl\r\n");
  const std::string earlier = "{\"earlier\":1}\n";
  expect_line_waits_and_goes_after(
      t, testing::fail_nth_on_file(FileOp::open, "callers.jsonl", 1, err::path_file_access_error),
      "callers.jsonl", earlier, [&] { t.dir.write("callers.jsonl", earlier); });
}

// A writer cut short left the last line without its line end: the next
// line starts a line of its own, and the history stays one object a line.
TEST(History, ALastLineWithoutItsLineEndGetsOneBeforeTheNextLine) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  add_history_statement(t);
  t.dir.write(history, "{\"earlier\":1}\n{\"cut\":2}");
  ASSERT_EQ(testing::run_board(t), 0);
  testing::append_next_call(t.dir);
  ASSERT_EQ(testing::run_board(t), 0);
  expect_two_calls_after(t.dir.read(history), "{\"earlier\":1}\n{\"cut\":2}\n");
}

// An append cut short in the middle: the rerun writes the line over what
// landed, never after it.
TEST(History, APartLineLeftByACutIsCompletedInPlace) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  add_history_statement(t);
  // The sync fails after the write, so the whole line is in the file while the run still ends with
  // 1 and counts the append as unfinished. The test then cuts the file to half, as if only that
  // much had landed. A rerun that appended at the end would leave the half line followed by a
  // whole one.
  EXPECT_EQ(testing::run_board(t, {}, testing::fail_nth_on_file(FileOp::sync, history, 1,
                                                                err::device_io_error)),
            1);
  const std::string whole = t.dir.read(history);
  ASSERT_FALSE(whole.empty());
  t.dir.write(history, whole.substr(0, whole.size() / 2));
  EXPECT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(t.dir.read(history), whole);
}

TEST(History, CheckShowsTheLineAndChangesNothing) {
  TestRun t;
  testing::copy_fixture("board", t.dir);
  add_history_statement(t);
  const auto before = testing::tree_of(t.dir.path());
  EXPECT_EQ(testing::run_board(t, {"-CHECK"}), 0);
  EXPECT_EQ(testing::status_line(t.console), msg::check_completed);
  EXPECT_EQ(testing::tree_of(t.dir.path()), before);
  std::string screen;
  // A line feed follows every screen row, so text running on into the next row would not be found
  // in one piece; the check below therefore looks only for the start of the JSON line.
  for (int row = 7; row <= 25; ++row) screen += row_text(t.console, row) + "\n";
  EXPECT_NE(screen.find("The line it would add to callers.jsonl:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("{\"date\":\"1994-03-14\",\"logon\":\"17:58:15\""), std::string::npos)
      << screen;
}

// A run ended before any one of its file operations, by a crash or a power
// cut, and then run again for the same call: the history holds the line
// once, whatever was cut.
void check_every_moment(Ending ending) {
  TestRun base;
  testing::copy_fixture("board", base.dir);
  add_history_statement(base);
  ASSERT_EQ(testing::run_board(base), 0);
  // The base has one call listed and a second waiting, so each run under test has an old line to
  // keep and a new one to add.
  testing::append_next_call(base.dir);
  const std::string old_history = base.dir.read(history);

  std::vector<testing::FileOperation> operations;
  std::string new_history, new_bulletin;
  {
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    // One uncut run serves twice: it records the operations to cut at, and its history and
    // bulletin are what every rerun must arrive at.
    ASSERT_EQ(testing::run_board(t, {}, testing::record_operations(operations)), 0);
    new_history = t.dir.read(history);
    new_bulletin = t.dir.read("callers.mec");
  }
  ASSERT_EQ(lines_of(new_history).size(), 2u);
  for (size_t k = 1; k <= operations.size(); ++k) {
    SCOPED_TRACE("before operation " + std::to_string(k) + ", " +
                 testing::describe(operations[k - 1]));
    TestRun t;
    // Each cut starts from a fresh copy of the base, so nothing left by the cut before it can help
    // or spoil this one.
    testing::copy_directory(base.dir.path(), t.dir.path());
    EXPECT_EQ(testing::run_ending_before(t, static_cast<int>(k), ending), testing::crashed);
    const std::string left = t.dir.read(history);
    // Even before the rerun the history must be the old one or the complete new one, never one
    // with part of a line.
    EXPECT_TRUE(left == old_history || left == new_history) << left;
    EXPECT_EQ(testing::run_board(t), 0);
    EXPECT_EQ(t.dir.read(history), new_history) << "the call is not in the history once";
    EXPECT_EQ(t.dir.read("callers.mec"), new_bulletin);
    // Stops at the first moment that fails, so that the report is about that one operation.
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(HistoryMoments, ACrashBeforeAnyOperationAndARerunLeaveTheLineOnce) {
  check_every_moment(Ending::crash);
}

TEST(HistoryMoments, APowerCutBeforeAnyOperationAndARerunLeaveTheLineOnce) {
  check_every_moment(Ending::power_cut);
}

}  // namespace
}  // namespace kestrin
