// The heading of a run's record: when the run began and how it was called,
// so that a log of many runs can be read run by run.
#pragma once

#include <string>
#include <vector>

#include "system/services.h"
#include "text/text.h"

namespace kestrin {

// "yyyy-mm-dd hh:mm:ss", the program's name and the arguments, joined with
// single blanks as given.
Text record_heading(const ClockReading& now, const Text& program_name,
                    const std::vector<std::string>& arguments);

}  // namespace kestrin
