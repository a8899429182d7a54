// Whether the bulletin starts afresh: a missing Screen file stops the run, a
// changed Screen file, a missing bulletin or a new day empty it.
#pragma once

#include "core/run_state.h"

namespace kestrin {

void check_screen_file(Run& run);
void drop_output_on_screen_change(Run& run);
void ensure_output_file(Run& run);
void check_new_day(Run& run);

}  // namespace kestrin
