// The data file: the KESTRIN variables read at the start of a run, with the
// daily rotation of Screen and Format files, and written back by save_variables.
#pragma once

#include "core/run_state.h"

namespace kestrin {

void load_variables(Run& run);
// Writes the ten records and closes every file of the program.
void save_variables(Run& run);

}  // namespace kestrin
