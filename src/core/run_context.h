// What every phase that can fail works with: the services of the run
// (console, files, clock, command interpreter), which tests replace; the
// moment the run began; the one armed trap; and the state of the status
// panel. The run's settings and the names of its files are records of their
// own (core/run_state.h), handed to the phases that use them.
#pragma once

#include <optional>
#include <utility>

#include "files/files.h"
#include "system/console.h"
#include "system/services.h"
#include "text/text.h"

namespace kestrin {

enum class Trap {
  none,
  config,
  data_file,
  log,
  reset_step,
  screen,
  last_user,
  control_file,
  output,
  missing_output,
  new_day,
  new_day_rewrite,
  kept_days,
  history,
  history_late,  // a line written once the bulletin lists its call: it goes on
  format,
  screen_lines,
  old_bulletin,
};

// A failure that does not stop the run at once: the run ends with it once
// the callers' bulletin is done (a history line that could not be written).
struct DeferredStop {
  Text message;
  Text file;
  Text cause;
};

struct RunContext {
  RunContext(Console& console, FileTable& files, Clock clock, Text comspec)
      : console(console), files(files), clock(std::move(clock)), comspec(std::move(comspec)) {}

  Console& console;
  FileTable& files;
  Clock clock;
  Text comspec;  // the command interpreter, from COMSPEC
  double compiler_time_limit = 120;  // seconds the MECCA compiler may run
  // -CHECK: the run goes through every step with its changes kept in memory
  // (see keep_changes_in_memory) and runs no compiler.
  bool dry_run = false;

  std::optional<ClockReading> started;  // see run_started
  std::optional<DeferredStop> deferred_stop;  // the first one
  bool committed = false;  // the run's plan is noted in the data file: what it lists counts
  Trap trap = Trap::none;
  int panel_bottom_row = 6;
  // What the run's end told below the panel (tell_cause), for the record's
  // last line: its sentence (empty for a cause alone) and its cause.
  Text told_message;
  Text told_cause;
};

// The moment the run began. The clock is read once, at the first question
// (the start of the run), and every use of today's date takes that reading,
// so that a run which passes midnight keeps to one day.
const ClockReading& run_started(RunContext& context);
// "mm-dd-yyyy" of that reading.
Text run_today(RunContext& context);

}  // namespace kestrin
