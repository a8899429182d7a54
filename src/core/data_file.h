// The data file: the KESTRIN variables read at the start of a run, with the
// daily rotation of Screen and Format files, and written back by save_variables.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// Also picks the day's Screen and Format files and derives the names of the
// output files.
void load_variables(RunContext& context, const Settings& settings, Variables& variables);
// Step 5 of a reset, in place of load_variables: the variables are about to
// be cleared, so none is read, and a bad rotation index or Screen file name,
// the faults a reset is there to cure, cannot stop it. The data file must
// open, and the names of the output files are derived.
void open_data_file_for_reset(RunContext& context, const Settings& settings);
// Writes the ten records and closes every file of the program.
void save_variables(RunContext& context, Variables& variables);

}  // namespace kestrin
