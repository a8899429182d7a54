/*
 * Builds hooks that answer 0 to let a file operation go on, or an error number to refuse it. The
 * counting hooks keep their count behind a shared pointer, so copies of one hook advance the same
 * count; it never restarts, so each run needs a new hook.
 */
#include "support/fault_moments.h"

#include <unistd.h>

#include <memory>

namespace kestrin::testing {

namespace {

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const char* name_of(FileOp op) {
  switch (op) {
    case FileOp::open:
      return "open";
    case FileOp::read:
      return "read";
    case FileOp::write:
      return "write";
    case FileOp::close:
      return "close";
    case FileOp::remove:
      return "remove";
    case FileOp::rename:
      return "rename";
    case FileOp::length:
      return "length";
    case FileOp::sync:
      return "sync";
  }
  return "?";
}

}  // namespace

FaultHook fail_nth_on_file(FileOp op, const std::string& path_end, int n, int number) {
  auto count = std::make_shared<int>(0);
  return [=](FileOp asked, const std::string& path) {
    if (asked != op || !ends_with(path, path_end)) return 0;
    // With n of 2 the first match counts 1 and passes, the second is refused, and the third passes
    // again.
    return ++*count == n || n == 0 ? number : 0;
  };
}

FaultHook record_operations(std::vector<FileOperation>& list) {
  // Holds a reference, so the list must outlive the hook.
  return [&list](FileOp op, const std::string& path) {
    list.push_back({op, path});
    return 0;
  };
}

FaultHook fail_operation(int k, int number) {
  auto count = std::make_shared<int>(0);
  return [=](FileOp, const std::string&) { return ++*count == k ? number : 0; };
}

FaultHook exit_before_operation(int k, int status) {
  auto count = std::make_shared<int>(0);
  return [=](FileOp, const std::string&) {
    // No destructors run and no stdio buffers are flushed.
    if (++*count == k) ::_exit(status);
    return 0;
  };
}

std::string describe(const FileOperation& operation) {
  const size_t slash = operation.path.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? operation.path : operation.path.substr(slash + 1);
  return std::string(name_of(operation.op)) + " " + name;
}

}  // namespace kestrin::testing
