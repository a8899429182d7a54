#include "support/deadline.h"

#include <sys/wait.h>
#include <unistd.h>

#include "support/child_check.h"

namespace kestrin::testing {

DeadlineResult run_with_deadline(int seconds, const std::function<std::string()>& check) {
  const ChildCheck child = run_check_in_child(
      // The alarm's default action ends the child.
      [seconds] { ::alarm(static_cast<unsigned>(seconds)); }, check);
  return {child.started && WIFEXITED(child.status), child.report};
}

}  // namespace kestrin::testing
