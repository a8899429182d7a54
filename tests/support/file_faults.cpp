/*
 * Builds simple hooks that answer 0 to let an operation pass or an error number to refuse it, two
 * of them by a count shared among copies of the hook.
 */
#include "support/file_faults.h"

#include <unistd.h>

#include <memory>

namespace kestrin::testing {

FaultHook fail_nth(FileOp op, int n, int number) {
  auto count = std::make_shared<int>(0);
  return [=](FileOp asked, const std::string&) {
    if (asked != op) return 0;
    // Equality makes it a single failure: operation n + 1 passes again.
    return ++*count == n ? number : 0;
  };
}

FaultHook fail_on_file(FileOp op, const std::string& path_end, int number) {
  return [=](FileOp asked, const std::string& path) {
    // The size test keeps the subtraction from wrapping round for a path shorter than the ending.
    const bool ends = path.size() >= path_end.size() &&
                      path.compare(path.size() - path_end.size(), path_end.size(), path_end) == 0;
    return asked == op && ends ? number : 0;
  };
}

FaultHook exit_at(FileOp op, int n, int status) {
  auto count = std::make_shared<int>(0);
  return [=](FileOp asked, const std::string&) {
    // The kind is tested first, so other operations don't advance the count.
    if (asked == op && ++*count == n) ::_exit(status);
    return 0;
  };
}

}  // namespace kestrin::testing
