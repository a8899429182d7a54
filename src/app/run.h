// One run as the run sequence holds it: the context and the records that
// the phases are handed, and what only the sequence itself uses.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/run_record.h"
#include "capture/last_session.h"
#include "capture/log_scan.h"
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
  RunLock lock;  // held from the configuration to the end
  // How long a run waits for another to end: longer than the compiler may
  // run, so that only a run that has stopped or hangs makes it give up.
  double lock_wait_seconds = 180;
  LastSession last_session;       // the early look at the log
  ScanResult scan;                // the sessions the log scan found to list
  std::vector<Text> entry_lines;  // the new entries as the rebuild wrote them
  RunResult result;               // what the run did, for the record's last line
};

}  // namespace kestrin
