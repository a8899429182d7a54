// Callers who are never listed: the EX statements in "exc.(x)".
#pragma once

#include "core/run_state.h"

namespace kestrin {

void check_exclusion_list(Run& run);

// Whether the name equals, in any letter case and otherwise exactly, one of
// the first exclusion_count records of the open exclusion list file, read
// from record 1 and no further than the file's end.
bool in_exclusion_list(Run& run, FileId list, const Text& name);

}  // namespace kestrin
