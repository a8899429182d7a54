// Runs the built program as a sysop's batch file does: in a given directory,
// standard input empty, standard output captured (a pipe, so the record of
// the run comes back, or a pseudo-terminal, so the drawing does), optionally
// under faketime to pin the date and time of day.
#pragma once

#include <string>
#include <vector>

namespace kestrin::testing {

struct ProgramResult {
  int status = -1;     // exit status, or -1 when the program did not exit
  std::string output;  // everything the program wrote to standard output
  std::string error;   // everything it wrote to standard error
  // The output as a record of the run: its first line, the lines that
  // scrolled off below the panel, and the final screen from the panel's top
  // row on, each row followed by LF. Output without a panel is all in
  // transcript.
  std::string heading;
  std::vector<std::string> scrolled;
  std::string transcript;
  // The record's last line, what the run did and its exit status
  // ("listed ...; exit status 0"), which transcript leaves out.
  std::string outcome;
};

struct ProgramRun {
  std::string directory;
  std::vector<std::string> arguments;
  // Extra "NAME=value" entries. The locale, TERM and NO_COLOR of the suite
  // are not passed on: a run has only those given here.
  std::vector<std::string> environment;
  std::string faketime;  // e.g. "1994-03-14 18:12:30", the clock frozen there; empty: real time
  bool on_terminal = false;  // standard output a pseudo-terminal (in raw mode) instead of a pipe
  // Both standard output and standard error appended to this file, as
  // ">>kestrin.log 2>&1" does; output and error then stay empty.
  std::string log_file = {};
};

ProgramResult run_program_binary(const ProgramRun& how);

// Whether faketime is installed; tests that pin the date skip without it.
bool have_faketime();

// Columns 11 to 79 of one row of the transcript (the panel's status line is
// row 3, its file line row 4), trailing blanks dropped; empty for a row the
// transcript does not have.
std::string panel_text(const std::string& transcript, int row);

}  // namespace kestrin::testing
