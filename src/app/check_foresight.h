// -CHECK's foresight: once the check has taken the run for the log's last
// call to its end, what every day of the setup would meet besides: the
// compiler's program, every Format and Screen file of the rotation, the
// places a run writes and the names it gives the files it makes. Each
// finding goes below the panel, one a line; an error ends the check with a
// sentence of its own and exit status 1. Nothing is written, nothing run.
#pragma once

#include "app/run.h"
#include "core/traps.h"

namespace kestrin {

// outcome: how the check ended; the outcome once the findings are told.
Outcome foresee_setup(Run& run, Outcome outcome);

}  // namespace kestrin
