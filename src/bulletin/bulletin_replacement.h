// What the run before noted and did not make, made before anything else:
// the steps of its plan (run_commit.h), and the lines of its history. An
// older version noted the bulletin's replacement alone, as one effect
// "bulletin <checksum of the bulletin's path> <size> <checksum of the
// bytes>" that "callers2.mec" of those bytes is to take the bulletin's
// place; such a note is made too, unless its callers2.mec is gone or
// another. Kinds this version does not know are left alone.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// Carries out what the data file's listing left to be done, and forgets the
// notes in memory: the next save writes none.
void finish_left_effects(RunContext& context, const Settings& settings, const RunFiles& names,
                         Variables& variables);

}  // namespace kestrin
