// What -CHECK foresees of the names a run gives the files it makes: the
// history, each kept day's bulletin and the new bulletin must each be a file
// of its own, not one the run reads or writes under another name (HI naming
// the bulletin, say), which a run would write over.
#pragma once

#include "core/check_findings.h"
#include "core/run_state.h"

namespace kestrin {

Findings taken_name_findings(const Settings& settings, const RunFiles& names);

}  // namespace kestrin
