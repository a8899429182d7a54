// The elapsed time of a run, cut down to hundredths of a second, and its
// text for the final report.
#pragma once

#include "text/text.h"

namespace kestrin {

// Whole hundredths from start_time to now, both times of day in seconds; a
// run that passed midnight counts the day's 86400 seconds in.
long elapsed_hundredths(double start_time, double now);

// Whole seconds and hundredths as a number text: a blank, no 0 before the
// point, trailing zeros dropped (" 2.53", " .07", " 3", " 0").
Text hundredths_text(long hundredths);

}  // namespace kestrin
