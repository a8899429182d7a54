// The data file: the KESTRIN variables read at the start of a run, with the
// daily rotation of Screen and Format files, and written back by save_variables.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// Also picks the day's Screen and Format files and derives the names of the
// output files.
void load_variables(RunContext& context, const Settings& settings, Variables& variables);
// Writes the ten records and closes every file of the program.
void save_variables(RunContext& context, Variables& variables);

}  // namespace kestrin
