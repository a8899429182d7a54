#include "support/run_end.h"

#include "core/traps.h"

namespace kestrin::testing {

int status_of(Run& run, const std::function<void()>& unit) {
  try {
    guarded(run, unit);
    return -1;
  } catch (const RunEnd& end) {
    return end.status;
  }
}

}  // namespace kestrin::testing
