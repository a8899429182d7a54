// Fault hooks for FileTable::fault: refuse the n-th operation of a kind,
// refuse every operation of a kind on one file, or end the process at the
// n-th operation of a kind, as a crash or a power cut would.
#pragma once

#include <string>

#include "files/files.h"

namespace kestrin::testing {

// The n-th operation of that kind (counting from 1) fails with `number`.
FaultHook fail_nth(FileOp op, int n, int number);

// Every operation of that kind on a path ending in `path_end` fails.
FaultHook fail_on_file(FileOp op, const std::string& path_end, int number);

// The process ends with `status` just before the n-th operation of that kind.
FaultHook exit_at(FileOp op, int n, int status);

}  // namespace kestrin::testing
