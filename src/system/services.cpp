/*
 * Turns one clock reading into date, time and moment texts or seconds since midnight, and joins
 * the command line. The functions that take a Clock read it once and pass the reading on, so a
 * caller needing both date and time from the same instant takes one reading and uses the
 * ClockReading forms.
 */
#include "system/services.h"

#include <time.h>

#include <cstdio>

namespace kestrin {

namespace {

Text two_digits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

Text four_digits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", n);
  return text;
}

}  // namespace

Clock system_clock() {
  return [] {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    ClockReading reading;
    reading.year = local.tm_year + 1900;
    reading.month = local.tm_mon + 1;
    reading.day = local.tm_mday;
    reading.hour = local.tm_hour;
    reading.minute = local.tm_min;
    reading.second = local.tm_sec;
    // Division truncates, so 999,999,999 ns gives 99 and the field stays within 0 to 99.
    reading.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
    return reading;
  };
}

Text today_text(const Clock& clock) { return date_text_of(clock()); }

float time_of_day(const Clock& clock) { return seconds_of_day(clock()); }

Text moment_text(const ClockReading& now) {
  return four_digits(now.year) + "-" + two_digits(now.month) + "-" + two_digits(now.day) + " " +
         two_digits(now.hour) + ":" + two_digits(now.minute) + ":" + two_digits(now.second);
}

Text date_text_of(const ClockReading& now) {
  return two_digits(now.month) + "-" + two_digits(now.day) + "-" + four_digits(now.year);
}

float seconds_of_day(const ClockReading& now) {
  // Whole hundredths keep the sum exact: 23:59:59.99 is 8639999, divided in double before the one
  // narrowing to float.
  const long hundredths =
      ((now.hour * 60L + now.minute) * 60L + now.second) * 100L + now.hundredths;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

Text command_line_text(const std::vector<std::string>& arguments) {
  Text joined;
  for (const std::string& argument : arguments) {
    // Compared by address, not by value, so a later argument equal to the first still gets its
    // blank.
    if (&argument != &arguments.front()) joined += ' ';
    joined += argument;
  }
  // With nothing but blanks the search gives npos, which substr would throw on; the minimum turns
  // it into the size and the result is empty.
  return upper_case(joined.substr(std::min(joined.find_first_not_of(' '), joined.size())));
}

}  // namespace kestrin
