// The value text of every Screen file token, made from the values of the
// last call, the day's totals and the settings.
#pragma once

#include "bulletin/template_line.h"
#include "core/run_state.h"

namespace kestrin {

TemplateValues token_values(const CallValues& call, const DailyTotals& totals,
                            const Settings& settings);

}  // namespace kestrin
