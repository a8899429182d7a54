// The control file: a fallback speed and a veto, written by another program.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// Names the control file after the CF value and reads its two lines.
void read_control_file(RunContext& context, const Settings& settings, RunFiles& names,
                       Eligibility& eligibility);

}  // namespace kestrin
