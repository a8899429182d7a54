// The value text of every Screen file token, made from the values of the
// last call, the settings and the daily totals of a run.
#pragma once

#include "bulletin/template_line.h"
#include "core/run_state.h"

namespace kestrin {

TemplateValues token_values(const Run& run);

}  // namespace kestrin
