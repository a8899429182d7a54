// Runs a check in a forked child process and brings back the text it
// reported and how the child ended: for checks that must not take the test
// process with them (one that may hang, one that gives up root).
#pragma once

#include <functional>
#include <string>

namespace kestrin::testing {

struct ChildCheck {
  bool started = false;  // false: no pipe or no child
  int status = 0;        // as waitpid gives it
  std::string report;    // what the check returned ("the check threw" if it threw)
};

// `setup` runs first in the child and may end it with an exit status of its
// own; the child then runs `check` and exits with 0.
ChildCheck run_check_in_child(const std::function<void()>& setup,
                              const std::function<std::string()>& check);

}  // namespace kestrin::testing
