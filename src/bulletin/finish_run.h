// The end of a run that lists calls: the new bulletin in the bulletin's
// place in the run's plan, the plan made real with the variables in one
// step (run_commit.h), the history's lines, the MECCA compiler run on the
// bulletin, the elapsed time reported. The end of a run that begins a day
// before its first call (-NEWDAY), of one whose calls list nobody, and of
// one for a call listed already.
#pragma once

#include <vector>

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// start_time: the time of day at which the run started. entry_lines: the new
// entries as the rebuild wrote them, shown by a dry run, which runs no
// compiler. histories: the calls' lines for the history file (see
// history_line), oldest first; appended once the bulletin lists the calls.
// A line that cannot be written leaves the run to end with its failure
// once the bulletin is compiled (stop_if_deferred).
void finish_run(RunContext& context, const Settings& settings, const RunFiles& names,
                Variables& variables, const std::vector<Text>& entry_lines,
                const std::vector<Text>& histories, double start_time);

// -NEWDAY on the first run of a day: the day's variables (today, totals 0,
// the rotation advanced) saved with the bulletin of no entry, which then
// takes the bulletin's place and is compiled. The control file is left for
// the day's first call, and the session memory stays as it is.
void finish_new_day(RunContext& context, const Settings& settings, const RunFiles& names,
                    Variables& variables, double start_time);
// A run whose sessions list nobody (a caller refused at logon, one EX
// excludes, a log without a session): what it examined is remembered
// (examined: the memory holds sessions it did not hold before), and a day
// that its plan began (a new day, a bulletin started afresh) is completed
// as -NEWDAY completes one, its bulletin of no entry compiled, so that the
// kept days move once a day whatever the day's first run lists. Nothing
// is saved when there is neither.
void finish_listing_nobody(RunContext& context, const Settings& settings, const RunFiles& names,
                           Variables& variables, CallValues& call, bool examined);
// -NEWDAY on a day begun already: the list files removed, nothing else
// changed but a compiled bulletin that is missing or older than the
// bulletin, and the run ends saying so.
void report_day_begun(RunContext& context, const Settings& settings, const RunFiles& names,
                      const Variables& variables);

// A run for a call listed already changes no file: the list files it made
// are removed, as a completed run removes them, and the compiler runs only
// when the compiled bulletin is missing or older than the bulletin (a run
// whose compile failed leaves it so). session_start: where the call's session
// begins in the log, for the sysop; listed: whether it was listed, or was
// examined and listed nobody.
void finish_listed_call(RunContext& context, const Settings& settings, const RunFiles& names,
                        long session_start, bool listed);

}  // namespace kestrin
