/*
 * Stores the first clock reading in the context, from which today's date is then taken.
 */
#include "core/run_context.h"

namespace kestrin {

const ClockReading& run_started(RunContext& context) {
  if (!context.started) context.started = context.clock();
  return *context.started;
}

Text run_today(RunContext& context) { return date_text_of(run_started(context)); }

}  // namespace kestrin
