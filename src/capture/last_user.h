// The caller's name and city from the Maximus last user file.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

void read_last_user(RunContext& context, const RunFiles& names, CallValues& call);

}  // namespace kestrin
