// What -CHECK foresees of the places a run writes: each directory it makes,
// replaces or removes files in may be written (the data file's, the
// bulletin's with its kept days, the control file's, the history's and the
// current one of the list files); no directory, FIFO or device stands where
// it replaces a file, and a symbolic link there, which it replaces and does
// not write through, is told; the history, which grows in place, may be
// written and is no link. Nothing is written to find out.
#pragma once

#include "core/check_findings.h"
#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

Findings written_file_findings(RunContext& context, const Settings& settings,
                               const RunFiles& names);

}  // namespace kestrin
