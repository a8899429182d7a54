/*
 * Builds a one-line heading from a clock reading handed in, so it never reads the clock itself.
 */
#include "app/run_record.h"

#include <cstdio>

namespace kestrin {

Text record_heading(const ClockReading& now, const Text& program_name,
                    const std::vector<std::string>& arguments) {
  char moment[32];
  // Zero padding keeps the usual moment 19 characters wide, as in "1994-03-14 18:30:00".
  std::snprintf(moment, sizeof moment, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  Text heading = Text(moment) + " " + program_name;
  for (const std::string& argument : arguments) heading += " " + argument;
  return heading;
}

}  // namespace kestrin
