/*
 * Brings the board fixture in a scratch directory into a chosen starting state by making real runs
 * on it, and checks the files that a run leaves. prepare_board copies, changes and runs the
 * fixture, then ages its files and adds one more session to max.log; run_board makes each run, the
 * preparing one included. The data file helpers share one layout: records of fixed size, each a
 * two-byte length, low byte first, followed by its text.
 */
#include "support/board_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

#include "app/run_sequence.h"
#include "support/fixtures.h"
#include "support/state_run.h"

namespace kestrin::testing {

namespace {

// Counts the two length bytes, so a record has room for 126 bytes of text.
constexpr long record_length = 128;

// Checks the shape only: 99-99-9999 passes. The size test comes first because it keeps the indexes
// below in range.
bool is_date_text(const std::string& t) {
  if (t.size() != 10 || t[2] != '-' || t[5] != '-') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  }
  return true;
}

// Checks the characters, not their order, so "1-2E" passes, and so does an empty text.
bool is_number_text(const std::string& t) {
  return t.find_first_not_of(" -+.0123456789ED") == std::string::npos;
}

// The files as a run left them a minute ago: a later run's writes are then
// plainly newer, whether or not the file system's clock has ticked between
// (the compiled bulletin's "older than the bulletin" depends on it).
void age_files(const ScratchDir& dir) {
  namespace fs = std::filesystem;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    std::error_code ignored;
    // With the error code a refused change does not throw; that file just keeps its time.
    fs::last_write_time(entry.path(), entry.last_write_time() - std::chrono::minutes(1), ignored);
  }
}

}  // namespace

std::string with_next_call(const std::string& log) {
  const std::string fixture = fixture_file("board", "max.log");
  // The tail is always the fixture's own, whatever log was passed in. Should the fixture lose this
  // line, rfind gives npos and substr throws std::out_of_range.
  return log + fixture.substr(fixture.rfind("+ 14 Mar 17:58:03 MAX  Begin, "));
}

void append_next_call(const ScratchDir& dir) {
  dir.write("max.log", with_next_call(dir.read("max.log")));
}

void log_call(const ScratchDir& dir, const LoggedCall& call, const std::string& city) {
  dir.write("max.log", dir.read("max.log") + log_of(lines_of_call(call)));
  // Maximus writes the last user file when a caller logs on, and only then.
  if (call.logs_on) dir.write("lastus01.bbs", maximus_user_record(call.caller, city));
}

// Only lines closed by CR LF count: "1 A\r\n\r\n2 B" gives just "1 A", as the empty line starts
// with CR and the last piece has no line end.
std::vector<std::string> entry_lines(const std::string& bulletin) {
  std::vector<std::string> entries;
  size_t start = 0;
  for (size_t end; (end = bulletin.find("\r\n", start)) != std::string::npos; start = end + 2) {
    if (std::isdigit(static_cast<unsigned char>(bulletin[start]))) {
      entries.push_back(bulletin.substr(start, end - start));
    }
  }
  return entries;
}

std::vector<std::string> day_totals(const ScratchDir& dir) {
  std::vector<std::string> records = record_texts(dir.read("kestrin.dat"));
  // Indexes 1 to 3 are records 2 to 4. The file must hold at least four records for this range to
  // exist.
  records.erase(records.begin() + 1, records.begin() + 4);
  return records;
}

void add_statement(const ScratchDir& dir, const std::string& statement) {
  // The statement gets a line of its own only when the configuration so far ends with a line
  // break.
  dir.write("kestrin.cfg", dir.read("kestrin.cfg") + statement + "\r\n");
}

bool prepare_board(TestRun& t, BoardState state,
                   const std::function<void(const ScratchDir&)>& change) {
  copy_fixture("board", t.dir);
  // Comes before any run, so the preparing run already works with the change, and a fresh board
  // gets it too.
  if (change) change(t.dir);
  if (state == BoardState::fresh) return true;
  const ClockReading moment = t.now;
  // No month is borrowed, so the test's clock must not stand on the first of a month.
  if (state == BoardState::new_day) --t.now.day;
  const int status = run_board(t);
  // Restored before the status is looked at, so a failed preparation leaves the clock as it was
  // too.
  t.now = moment;
  EXPECT_EQ(status, 0) << "the run that prepares the installation did not complete";
  if (status != 0) return false;
  switch (state) {
    case BoardState::no_bulletin:
      std::filesystem::remove(t.dir.file("callers.mec"));
      break;
    case BoardState::empty_bulletin:
      t.dir.write("callers.mec", "");
      break;
    case BoardState::screen_changed: {
      std::vector<std::string> records = record_texts(t.dir.read("kestrin.dat"));
      records[1] = "other.scr";
      t.dir.write("kestrin.dat", record_file_bytes(records, t.dir.read("kestrin.dat")));
      break;
    }
    default:
      break;
  }
  // Ageing follows the edits above, so that an emptied callers.mec is old as well, and precedes
  // the append, so that max.log stays new.
  age_files(t.dir);
  append_next_call(t.dir);
  return true;
}

const std::vector<BoardRun>& kinds_of_run() {
  // In each row the third member holds the arguments and the fourth the statements. Statements are
  // in force during the preparing run as well; arguments are not.
  static const std::vector<BoardRun> kinds = {
      {"ARunOfTheDay", BoardState::same_day},
      {"ARunOfTheDayWithAHistory", BoardState::same_day, {}, {"-HIcallers.jsonl"}},
      {"AFirstRunOfADay", BoardState::new_day},
      {"AFirstRunOfADayWithKeptDaysAndAHistory", BoardState::new_day, {},
       {"-HIcallers.jsonl", "-KD2"}},
      {"NewDay", BoardState::new_day, {"-NEWDAY"}, {"-HIcallers.jsonl", "-KD2"}},
      {"Reset", BoardState::same_day, {"-RESET"}, {"-HIcallers.jsonl"}},
  };
  return kinds;
}

std::vector<std::string> may_leave_as_they_were(const BoardRun& run) {
  const bool reset =
      std::find(run.arguments.begin(), run.arguments.end(), "-RESET") != run.arguments.end();
  if (!reset) return {};
  return {"callers.mec", "callers.bbs", "kestrin.ctl"};
}

void PrintTo(const BoardRun& run, std::ostream* out) { *out << run.name; }

bool prepare_board(TestRun& t, const BoardRun& run,
                   const std::function<void(const ScratchDir&)>& change) {
  // The preparing run goes without run.arguments; they are left for the run that follows.
  return prepare_board(t, run.state, [&](const ScratchDir& dir) {
    for (const std::string& statement : run.statements) add_statement(dir, statement);
    if (change) change(dir);
  });
}

int run_board(TestRun& t, const std::vector<std::string>& arguments, FaultHook fault,
              const std::function<void(Run&)>& adjust) {
  // The clock reads t.now at each call, so a later change of t.now is seen by the run.
  Run run(
      t.console, t.files, [&t] { return t.now; }, "");
  if (adjust) adjust(run);
  // Set only after the Run is built and adjusted, so a counting hook starts with the operations of
  // run_program.
  t.files.fault = std::move(fault);
  const int status = run_program(run, arguments);
  t.files.fault = nullptr;
  return status;
}

std::string data_file_problem(const std::string& bytes) {
  // The tenth record need not be padded: nine whole records and two length bytes make 1154 bytes,
  // enough to read every length below.
  if (bytes.size() < 9 * record_length + 2) {
    return "the data file holds " + std::to_string(bytes.size()) +
           " bytes, too few for ten records";
  }
  for (long n = 1; n <= 10; ++n) {
    const size_t offset = static_cast<size_t>((n - 1) * record_length);
    // The casts keep bytes above 127 from turning negative. Bytes 10 and 1 give 10 + 256 = 266,
    // which the next test refuses.
    const size_t length = static_cast<unsigned char>(bytes[offset]) +
                          256 * static_cast<unsigned char>(bytes[offset + 1]);
    const std::string where = "record " + std::to_string(n);
    if (length > record_length - 2) return where + " has a length of " + std::to_string(length);
    // After the size test only record 10 can fail here: it starts at 1152, so a text of 4 bytes
    // needs a file of 1158.
    if (offset + 2 + length > bytes.size()) return where + " is cut by the end of the file";
    const std::string text = bytes.substr(offset + 2, length);
    if (n == 1 && !text.empty() && !is_date_text(text)) return where + " is no date: " + text;
    if (n >= 3 && !is_number_text(text)) return where + " is no number: " + text;
  }
  return "";
}

std::string ten_records(const std::string& bytes) {
  const size_t offset = 9 * static_cast<size_t>(record_length);
  // Bytes too short for a tenth length come back unchanged, so a comparison still shows them as
  // different.
  if (bytes.size() < offset + 2) return bytes;
  const size_t length = static_cast<unsigned char>(bytes[offset]) +
                        256 * static_cast<unsigned char>(bytes[offset + 1]);
  return bytes.substr(0, offset + 2 + length);
}

// Files that exist only in the target stay there.
void copy_directory(const std::string& from, const std::string& to) {
  std::filesystem::copy(
      from, to,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

}  // namespace kestrin::testing
