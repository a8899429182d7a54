// What a run did, for the record's last line: the call a run lists as it
// lists it, and at the run's end how it ended (the stop's sentence, why
// nobody was listed, or what a run of another kind did).
#pragma once

#include "app/run.h"
#include "core/traps.h"

namespace kestrin {

// The call of the run as the record names it: the caller of the last user
// file and the node the run is for, or ND's where it knows none.
ListedCall listed_call(const CallValues& call, const Settings& settings);

// Fills what run.result does not say yet from how the run ended: the
// sentence (or cause) its end told, and what the command line asked for.
void settle_run_result(Run& run, Outcome outcome);

}  // namespace kestrin
