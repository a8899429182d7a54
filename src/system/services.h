// System services: the date and time of day from an injectable clock, and
// the command-line text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "text/text.h"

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
// The same two of a reading already taken.
Text date_text_of(const ClockReading& now);
float seconds_of_day(const ClockReading& now);
// "yyyy-mm-dd hh:mm:ss", as a log of many runs tells each run's moment.
Text moment_text(const ClockReading& now);

// The arguments after the program name joined with single blanks, leading
// blanks dropped, a to z turned into capitals.
Text command_line_text(const std::vector<std::string>& arguments);

}  // namespace kestrin
