/*
 * Turns the RunEnd that a stopped unit throws into an exit status, with -1 marking a plain return,
 * which end_status_of maps to a completed run's status.
 */
#include "support/run_end.h"

#include "core/traps.h"

namespace kestrin::testing {

int status_of(RunContext& context, RunFiles& names, const std::function<void()>& unit) {
  try {
    guarded(context, names, unit);
    return -1;
  } catch (const RunEnd& end) {
    return exit_status_of(end.outcome);
  }
}

int end_status_of(RunContext& context, RunFiles& names, const std::function<void()>& unit) {
  const int status = status_of(context, names, unit);
  return status == -1 ? exit_status_of(Outcome::completed) : status;
}

}  // namespace kestrin::testing
