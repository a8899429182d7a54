// One run as the run sequence holds it: the context and the records that
// the phases are handed, and what only the sequence itself uses.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/run_record.h"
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
  RunFiles names;
  Variables variables;
  Eligibility eligibility;
  CallValues call;

  // The run sequence's own.
  Text program_name = "kestrin";       // as called, for the help text
  std::vector<std::string> arguments;  // as given
  Text command_line;                   // the arguments but -NODE's, as one text
  RunMode mode = RunMode::normal;
  double start_time = 0;
  bool reset_requested = false;
  int step = 0;                   // the step of the run sequence under way
  RunLock lock;                   // held from the configuration to the end
  double lock_wait_seconds = 60;  // how long a run waits for another to end
  LastSession last_session;       // the early look at the log
  bool started_afresh = false;    // the missing bulletin's answer, for the new day's
  std::vector<Text> entry_lines;  // the new entry as the rebuild wrote it
  RunResult result;               // what the run did, for the record's last line
};

}  // namespace kestrin
