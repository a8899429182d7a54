/*
 * Shows an unhandled error on the console and reports the same line for standard error before it
 * waits for a key, so the report is out even while the prompt stands.
 */
#include "system/unhandled_error_report.h"

#include <cstdio>

#include "text/error.h"

namespace kestrin {

namespace {

Text location_text(unsigned high, unsigned low) {
  char text[16];
  // The masks keep each half to four digits: 0x12345 shows as 2345.
  std::snprintf(text, sizeof text, "%04X:%04X", high & 0xFFFFu, low & 0xFFFFu);
  return text;
}

}  // namespace

void report_unhandled_error(Console& console, int number, unsigned location_high,
                            unsigned location_low) {
  put_line_break(console);
  const Text report = error_message(number) + " in " + "line " + "0" + " of " + "module " +
                      "KESTRIN" + " " + " at address " +
                      location_text(location_high, location_low);
  put_text(console, report);
  // A failed run all the same: a batch that keeps standard error sees it.
  report_line(console, report);
  // The first break ends the report's row, the second leaves a blank one above the prompt.
  put_line_break(console);
  put_line_break(console);
  put_text(console, "Hit any key to return to system");
  wait_for_key(console);
  put_line_break(console);
}

}  // namespace kestrin
