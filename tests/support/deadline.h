// Runs a check in a child process that is killed when it has not ended
// within a deadline, for code that must never block: a test of it then
// fails instead of hanging the suite.
#pragma once

#include <functional>
#include <string>

namespace kestrin::testing {

struct DeadlineResult {
  bool ended = false;  // false: killed at the deadline (or it could not start)
  std::string report;  // what the check returned
};

DeadlineResult run_with_deadline(int seconds, const std::function<std::string()>& check);

}  // namespace kestrin::testing
