// For the tests of the KESTRIN variables, the bulletin's day and the caller
// checks: an installation written into the scratch directory, the steps of
// a run up to the date text taken as the run sequence takes them, and the
// record files' bytes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/run.h"
#include "capture/log_scan_state.h"
#include "support/test_run.h"

namespace kestrin::testing {

struct Installation {
  std::vector<std::string> screens = {"day1", "day2", "day3"};  // SC values
  std::vector<std::string> formats = {"fmt1", "fmt2"};          // FM values
  std::vector<std::string> excluded = {"Sysop"};                // EX values
  std::string ou = "bulletin";
  std::string cf = "ctl.txt";
  std::string lu = "lastus.bbs";
  std::string lg = "max.log";
  std::string dt = "state";  // the data file is then "state.DAT"
};

// kestrin.cfg, every Screen file and every Format file of the installation,
// and an empty last user file.
// Line 3 + m of a Format file is "<FM value> month m %2/%1/%4".
void install(const ScratchDir& dir, const Installation& setup = {});

// A further run of the program on the same directory, console, files and
// clock.
std::unique_ptr<Run> next_run(TestRun& t);

// Steps 4 to 15 (step 6 only when a reset is requested, and step 5 then as
// a reset takes it), each under the armed trap as the run sequence runs
// them. The exit status when a step ended the run (the reset always does),
// -1 when the run got as far as the date text.
int run_to_date_text(Run& run);

// The log scan as a run takes it, under the armed trap: a scan whose
// sessions list nobody ends the run as the run does (what it examined is
// remembered, a day begun completed, its sentence shown).
void scan_as_a_run(Run& run, LogScan& scan);

// Runs one step under the armed trap: the exit status when it ended the
// run, -1 when it returned.
int run_step(Run& run, const std::function<void()>& phase);

// The bytes of a record file after writing the texts from record 1 over the
// bytes it held before.
std::string record_file_bytes(const std::vector<std::string>& texts, std::string before = "");
// The texts of the first `count` records.
std::vector<std::string> record_texts(const std::string& bytes, int count = 10);

// Columns 11 to 79 of the status line and the file line.
std::string status_line(const Console& c);
std::string file_line(const Console& c);
// The rows below the panel that hold text, joined by blanks: a note too
// long for one row goes on in the next.
std::string below_panel(const Console& c);

// How a run ended, for messages: its exit status, its sentence and the rows
// below the panel that tell the cause.
std::string end_of_run(const Console& c, int status);

}  // namespace kestrin::testing
