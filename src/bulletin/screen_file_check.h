// What -CHECK foresees of the Screen files: every one of the rotation, not
// only the day's, read as a run reads it (the four lines of its head, then
// the header, entry and footer lines they count), and each template line
// expanded with a caller whose values are as long as the last user file and
// the log let them be, once plain and once full of brackets, and with each
// date text of the year. A finding names the file and its line.
#pragma once

#include <vector>

#include "core/check_findings.h"
#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// date: the date text of the run; dates: those of the year, from the
// Format files.
Findings screen_file_findings(RunContext& context, const Settings& settings, const Text& date,
                              const std::vector<DateSample>& dates);

}  // namespace kestrin
