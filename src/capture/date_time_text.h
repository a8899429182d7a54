// The date of the run and the log's times, shaped by the Format file.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// The Format file's lines: the time pattern, the AM and the PM text, then
// the date pattern of each month, January's on line 4, December's on 15.
constexpr long format_time_lines = 3;
constexpr long format_file_lines = format_time_lines + 12;

// Arms the Format file trap, which stays armed into the start of the log
// scan.
Text make_date_text(RunContext& context, RunFiles& names);
// A date pattern filled with the date, "mm-dd-yyyy".
Text filled_date_pattern(const Text& pattern, const Text& date);
// log_time: eight characters hh:mm:ss. Runs under its caller's trap.
Text make_time_text(RunContext& context, RunFiles& names, const Text& log_time);

}  // namespace kestrin
