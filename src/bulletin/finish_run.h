// The end of a run that lists a call: the listing saved with the new
// bulletin, the new bulletin in place, the MECCA compiler run on it, the
// elapsed time reported. The end of a run that begins a day before its
// first call (-NEWDAY), and of one for a call listed already.
#pragma once

#include <vector>

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// start_time: the time of day at which the run started. entry_lines: the new
// entry as the rebuild wrote it, shown by a dry run, which runs no compiler.
// history: the call's line for the history file (see history_line), empty
// without one; appended once the bulletin lists the call.
void finish_run(RunContext& context, const Settings& settings, const RunFiles& names,
                Variables& variables, const std::vector<Text>& entry_lines, const Text& history,
                double start_time);

// -NEWDAY on the first run of a day: the day's variables (today, totals 0,
// the rotation advanced) saved with the bulletin of no entry, which then
// takes the bulletin's place and is compiled. The control file is left for
// the day's first call, and the session memory stays as it is.
void finish_new_day(RunContext& context, const Settings& settings, const RunFiles& names,
                    Variables& variables, double start_time);
// -NEWDAY on a day begun already: the list files removed, nothing else
// changed but a compiled bulletin that is missing or older than the
// bulletin, and the run ends saying so.
void report_day_begun(RunContext& context, const Settings& settings, const RunFiles& names,
                      const Variables& variables);

// A run for a call listed already changes no file: the list files it made
// are removed, as a completed run removes them, and the compiler runs only
// when the compiled bulletin is missing or older than the bulletin (a run
// whose compile failed leaves it so). session_start: where the call's session
// begins in the log, for the sysop.
void finish_listed_call(RunContext& context, const Settings& settings, const RunFiles& names,
                        long session_start);

}  // namespace kestrin
