// The report of an error that no trap handles: the runtime's own words for
// it, where it happened, and a key prompt so that the sysop can read it.
#pragma once

#include "system/console.h"

namespace kestrin {

// The report of an error that no trap handles, ending in the key prompt;
// its line goes to standard error too (report_line).
// location is a fixed-width code of where the failure happened.
void report_unhandled_error(Console& console, int number, unsigned location_high,
                            unsigned location_low);

}  // namespace kestrin
