// System services: the date and time of day from an injectable clock, the
// command-line text, and running an outside command line through the
// command interpreter with its output shown on the console.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/text.h"

namespace kestrin {

struct ClockReading {
  int year = 1994;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

using Clock = std::function<ClockReading()>;

// The local time of the machine.
Clock system_clock();

// "mm-dd-yyyy".
Text today_text(const Clock& clock);
// Seconds since midnight, with hundredths.
float time_of_day(const Clock& clock);

// The arguments after the program name joined with single blanks, leading
// blanks dropped, a to z turned into capitals.
Text command_line_text(const std::vector<std::string>& arguments);

// Runs the command through the interpreter (comspec when not empty, else
// /bin/sh; "-c" for a name ending in "sh", "/C" otherwise) and waits for it;
// its output goes to the console at the cursor. 5 for a command over 124
// characters or an interpreter that cannot be started, 7 when memory is
// short. The command's exit status is ignored.
void run_command_line(Console& console, const Text& comspec, const Text& command);

// The report of an error that no trap handles, ending in the key prompt.
// location is a fixed-width code of where the failure happened.
void report_unhandled_error(Console& console, int number, unsigned location_high,
                            unsigned location_low);

}  // namespace kestrin
