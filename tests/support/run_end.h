// Running one unit of a run the way the run sequence does, under the armed
// trap, and reading what its end left on the status panel.
#pragma once

#include <functional>
#include <string>

#include "run/run_state.h"

namespace kestrin::testing {

// The exit status of the end the unit reached, or -1 when it returned.
int status_of(Run& run, const std::function<void()>& unit);

// The text of the status line and of the file line from column 11 on.
std::string status_line(const Console& console);
std::string file_line(const Console& console);

}  // namespace kestrin::testing
