// The bulletin's replacement as an effect of a listing. A run saves its
// listing (totals and session) in the data file together with a note that
// "callers2.mec" of such a size and checksum is to take the bulletin's
// place, and then carries it out; should the run end between the two, the
// next run finishes it before anything else. A note whose callers2.mec is
// gone or another has been carried out already, or is void.
//
// An effect is one text, its kind first: "bulletin <checksum of the
// bulletin's path> <size> <checksum of the bytes>". Kinds this version does
// not know are left alone.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// The note for callers2.mec as it is now.
Text bulletin_replacement_effect(FileTable& files, const Settings& settings, const RunFiles& names);

// Carries out what the data file's listing left to be done, and forgets the
// notes in memory: the next save writes none.
void finish_left_effects(RunContext& context, const Settings& settings, const RunFiles& names,
                         Variables& variables);

}  // namespace kestrin
