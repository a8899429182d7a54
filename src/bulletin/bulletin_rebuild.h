// The new bulletin "callers2.mec": header, old entries, the new entry at the
// top or the bottom, footer.
#pragma once

#include "core/run_state.h"

namespace kestrin {

// Written from scratch on each run in the current directory; it then
// replaces the bulletin.
inline constexpr const char* new_bulletin_file = "callers2.mec";

// Writes the new bulletin and hands over to finish_run: never returns.
void rebuild_bulletin(Run& run);

}  // namespace kestrin
