/*
 * Fixed answers that ignore their arguments: the clock gives ClockReading's defaults, and the two
 * procedures taking a Console do nothing.
 */
#include "common/services.h"

namespace kestrin {

Clock system_clock() { return [] { return ClockReading{}; }; }
Text today_text(const Clock&) { return "01-01-1994"; }
float time_of_day(const Clock&) { return 0; }
Text command_line_text(const std::vector<std::string>&) { return {}; }
void run_command_line(Console&, const Text&, const Text&) {}
void report_unhandled_error(Console&, int, unsigned, unsigned) {}

}  // namespace kestrin
