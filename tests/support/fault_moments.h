// More fault hooks for FileTable::fault, counting every kind of operation:
// refuse the n-th operation of a kind on one file, record every operation of
// a run, or end the process just before its k-th operation of any kind.
#pragma once

#include <string>
#include <vector>

#include "files/files.h"

namespace kestrin::testing {

// The n-th operation of that kind on a path ending in `path_end` (counting
// from 1) fails with `number`; n of 0 refuses every one of them.
FaultHook fail_nth_on_file(FileOp op, const std::string& path_end, int n, int number);

struct FileOperation {
  FileOp op;
  std::string path;
};

// Lets every operation go on and appends it to the list.
FaultHook record_operations(std::vector<FileOperation>& list);

// The k-th operation of the run (from 1), whatever its kind, fails with
// `number`, as a refusal of the system would fail it.
FaultHook fail_operation(int k, int number);

// The process ends with `status` just before its k-th operation (from 1),
// whatever its kind, as a crash or a power cut would end it.
FaultHook exit_before_operation(int k, int status);

// "open callers.mec", for messages.
std::string describe(const FileOperation& operation);

}  // namespace kestrin::testing
