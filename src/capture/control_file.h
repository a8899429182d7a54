// The control file: a fallback speed and a veto, written by another program.
#pragma once

#include "core/run_state.h"

namespace kestrin {

void read_control_file(Run& run);

}  // namespace kestrin
