// The date of the run and the log's times, shaped by the Format file.
#pragma once

#include "core/run_state.h"

namespace kestrin {

Text make_date_text(Run& run);
// log_time: eight characters hh:mm:ss.
Text make_time_text(Run& run, const Text& log_time);

}  // namespace kestrin
