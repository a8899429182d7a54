// What -CHECK foresees of the Format files: every one the rotation can pick
// (each FM value, the Screen files' own for FM "...", and kestrin.for, which
// a run falls back to), each read as a run reads it and to its fifteenth
// line, so that a file without December fails on any day of the year. Also
// the date texts each gives the year, which the Screen files are tried with.
#pragma once

#include <vector>

#include "core/check_findings.h"
#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

struct FormatFilesCheck {
  Findings findings;
  std::vector<DateSample> dates;  // each month's of each file that reads
};

// today: "mm-dd-yyyy", whose day and year the month's dates take.
FormatFilesCheck check_format_files(RunContext& context, const Settings& settings,
                                    const Text& today);

}  // namespace kestrin
