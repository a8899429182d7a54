/*
 * Forks a child that makes the run on the same scratch directory and ends itself from inside the
 * fault hook, while the parent waits and then finds on disk what the child left.
 */
#include "support/cut_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "support/board_runs.h"
#include "support/fault_moments.h"
#include "support/power_cut.h"

namespace kestrin::testing {

int run_ending_before(TestRun& t, int k, Ending ending,
                      const std::vector<std::string>& arguments, const ChildSetup& setup) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (ending == Ending::crash) {
      const std::shared_ptr<void> kept = setup ? setup() : nullptr;
      run_board(t, arguments, exit_before_operation(k, crashed));
    } else {
      auto model = std::make_shared<PowerCutModel>(t.dir.path());
      const std::shared_ptr<void> kept = setup ? setup() : nullptr;
      run_board(t, arguments, power_cut_before_operation(model, k, crashed));
      model->cut();
    }
    ::_exit(0);
  }
  int status = 0;
  // A failed fork, a failed wait and a child ended by a signal all give -1.
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kestrin::testing
