// One run of the program: the phases in their fixed order until one of them
// ends the run. Returns the exit status.
#pragma once

#include <string>
#include <vector>

#include "app/run.h"

namespace kestrin {

int run_program(Run& run, const std::vector<std::string>& arguments);

}  // namespace kestrin
