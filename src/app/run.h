// One run as the run sequence holds it: the context and the records that
// the phases are handed, and what only the sequence itself uses.
#pragma once

#include <utility>

#include "capture/last_session.h"
#include "core/run_context.h"
#include "core/run_state.h"
#include "files/files.h"
#include "files/run_lock.h"
#include "system/console.h"
#include "system/services.h"
#include "text/text.h"

namespace kestrin {

struct Run {
  Run(Console& console, FileTable& files, Clock clock, Text comspec)
      : context(console, files, std::move(clock), std::move(comspec)) {}

  RunContext context;
  Settings settings;
  Variables variables;
  Eligibility eligibility;
  CallValues call;

  // The run sequence's own.
  Text program_name = "kestrin";  // as called, for the help text
  double start_time = 0;
  bool reset_requested = false;
  int step = 0;                   // the step of the run sequence under way
  RunLock lock;                   // held from the configuration to the end
  double lock_wait_seconds = 60;  // how long a run waits for another to end
  LastSession last_session;       // the early look at the log
};

}  // namespace kestrin
