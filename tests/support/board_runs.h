// Whole runs of the test installation (tests/fixtures/board) in-process, as
// the fault tests take them: the installation brought into a known state by
// earlier runs, one run with a fault hook on the file layer, and the checks
// that the bulletin and the data file came through whole.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/run.h"
#include "files/files.h"
#include "support/maximus_log.h"
#include "support/test_run.h"

namespace kestrin::testing {

// Where a run starts from. Every state but `fresh` is reached by one run at
// the moment of the TestRun's clock (the day before for `new_day`), changed
// as its name says, and then the next call comes in (append_next_call): the
// run that follows lists a session of its own.
enum class BoardState {
  fresh,           // the fixture as it is: no data file, no bulletin
  same_day,        // a bulletin of one entry, the data file of the day
  new_day,         // as same_day, but all of it from the day before
  no_bulletin,     // same_day without callers.mec
  empty_bulletin,  // same_day with callers.mec of length 0
  screen_changed,  // same_day with another Screen file in the data file
};

// The fixture's session of Sample Caller once more at the end of the log, as
// Maximus appends the next call: a session with the same values at a place
// of its own.
void append_next_call(const ScratchDir& dir);
// The log with that session appended.
std::string with_next_call(const std::string& log);

// The call at the end of the log, as Maximus appends it; for a caller who
// logs on, the last user file then names that caller, of `city`.
void log_call(const ScratchDir& dir, const LoggedCall& call, const std::string& city = "");

// The entries of a bulletin of the fixture's Screen file: its lines that
// begin with their number.
std::vector<std::string> entry_lines(const std::string& bulletin);

// Records 1 and 5 to 10 of the data file: the day and its totals.
std::vector<std::string> day_totals(const ScratchDir& dir);

// A statement ("-HIcallers.jsonl") added at the end of the configuration.
void add_statement(const ScratchDir& dir, const std::string& statement);

// Copies the fixture into t's directory, lets `change` change it, and
// brings it into the state. Returns false (after a gtest failure) when a
// preparing run did not complete.
bool prepare_board(TestRun& t, BoardState state,
                   const std::function<void(const ScratchDir&)>& change = {});

// A run of the installation as a table of cases names it: from a state,
// with statements added to the configuration before the state is reached,
// and with its arguments.
struct BoardRun {
  const char* name;
  BoardState state;
  std::vector<std::string> arguments = {};
  std::vector<std::string> statements = {};
};

// The kinds of run the sweeps take: a run of the day and a first run of a
// day, each without and with a history (HI; the first run of a day with
// kept days too, KD2), -NEWDAY and -RESET.
const std::vector<BoardRun>& kinds_of_run();

// The names that a completed run may leave as they were where a run
// without a fault changes them: a reset goes on past each of its removals
// that fails, by design.
std::vector<std::string> may_leave_as_they_were(const BoardRun& run);

// gtest names a case by this, not by its bytes.
void PrintTo(const BoardRun& run, std::ostream* out);

// prepare_board for the run's state, its statements added before `change`.
bool prepare_board(TestRun& t, const BoardRun& run,
                   const std::function<void(const ScratchDir&)>& change = {});

// One whole run on t's console, files and clock with a Run of its own, the
// hook set on the file layer for this run only; adjust may change the Run
// before it starts. Returns the exit status.
int run_board(TestRun& t, const std::vector<std::string>& arguments = {}, FaultHook fault = {},
              const std::function<void(Run&)>& adjust = {});

// What is wrong with the bytes of a data file: empty when they hold ten
// records of 128 bytes whose texts are whole (a length of at most 126, all
// bytes inside the file), record 1 empty or a date text mm-dd-yyyy, and
// records 3 to 10 empty or number texts.
std::string data_file_problem(const std::string& bytes);

// The bytes of a data file up to the end of its tenth record's text: the
// KESTRIN variables as every reader sees them, without the listing memory
// after them.
std::string ten_records(const std::string& bytes);

// Every entry of a directory copied into another, over what is there.
void copy_directory(const std::string& from, const std::string& to);

}  // namespace kestrin::testing
