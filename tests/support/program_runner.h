// Runs the built program as a sysop's batch file does: in a given directory,
// standard input empty, standard output captured (so the transcript, not the
// terminal mirror, is what comes back), optionally under faketime to pin the
// date and time of day.
#pragma once

#include <string>
#include <vector>

namespace kestrin::testing {

struct ProgramResult {
  int status = -1;         // exit status, or -1 when the program did not exit
  std::string transcript;  // everything the program wrote to standard output
};

struct ProgramRun {
  std::string directory;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // extra "NAME=value" entries
  std::string faketime;  // e.g. "1994-03-14 18:12:30", the clock frozen there; empty: real time
};

ProgramResult run_program_binary(const ProgramRun& how);

// Whether faketime is installed; tests that pin the date skip without it.
bool have_faketime();

// Columns 11 to 79 of one row of the transcript (the panel's status line is
// row 3, its file line row 4), trailing blanks dropped; empty for a row the
// transcript does not have.
std::string panel_text(const std::string& transcript, int row);

}  // namespace kestrin::testing
