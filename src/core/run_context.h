// What every phase that can fail works with: the services of the run
// (console, files, clock, command interpreter), which tests replace; the
// moment the run began; the one armed trap; and the file names, which the
// traps' stops report.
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
  format,
  screen_lines,
  old_bulletin,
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
  Trap trap = Trap::none;
  int panel_bottom_row = 6;

  // The node (Maximus's task) the run is for: given with -NODE, else the
  // task of the log's last session where a name of the configuration needs
  // it; -1 while it is not known.
  int node = -1;
  bool node_given = false;

  Text config_file_name = "kestrin.cfg";
  Text log_file_name = "c:\\max\\max.log";
  Text data_file_name = "kestrin.dat";
  Text last_user_file_name;  // the LU value
  Text output_file_name;
  Text compiled_file_name;
  Text screen_file_name;
  Text format_file_name;
  Text control_file_name;
  Text history_file_name;  // the HI value; empty without one
  int keep_days = 0;       // the KD value: how many days' bulletins are kept, 0 for none
  FileId format_file = no_file;  // the Format file while the time text holds it open
  Text format_fallback_cause;    // why the configured Format file gave way to the default
};

// The moment the run began. The clock is read once, at the first question
// (the start of the run), and every use of today's date takes that reading,
// so that a run which passes midnight keeps to one day.
const ClockReading& run_started(RunContext& context);
// "mm-dd-yyyy" of that reading.
Text run_today(RunContext& context);

}  // namespace kestrin
