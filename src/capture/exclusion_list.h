// Callers who are never listed: the EX statements in "exc.(x)".
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"
#include "files/files.h"

namespace kestrin {

// true when the caller's name from the last user file is in the list.
bool check_exclusion_list(RunContext& context, const Settings& settings, const Text& caller_name);

// Whether the name equals, in any letter case and otherwise exactly, one of
// the first exclusion_count records of the open exclusion list file, read
// from record 1 and no further than the file's end.
bool in_exclusion_list(FileTable& files, FileId list, int exclusion_count, const Text& name);

}  // namespace kestrin
