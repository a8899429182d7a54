// The new bulletin "callers2.mec": header, old entries, the new entry at the
// top or the bottom, footer.
#pragma once

#include "run/run_state.h"

namespace kestrin {

void rebuild_bulletin(Run& run);

}  // namespace kestrin
