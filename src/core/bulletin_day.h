// Whether the bulletin starts afresh: a missing Screen file stops the run, a
// changed Screen file, a missing bulletin or a new day empty it.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

void check_screen_file(RunContext& context, const RunFiles& names);
// On a new day the bulletins of the days before are kept first (KD), here
// or in check_new_day, whichever starts the bulletin afresh.
void drop_output_on_screen_change(RunContext& context, const Settings& settings,
                                  const RunFiles& names, Variables& variables);
// true when the bulletin was missing and the day started afresh.
bool ensure_output_file(RunContext& context, const Settings& settings, RunFiles& names,
                        Variables& variables);
void check_new_day(RunContext& context, const Settings& settings, RunFiles& names,
                   Variables& variables);

}  // namespace kestrin
