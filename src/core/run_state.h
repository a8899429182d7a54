// The program-wide state of one run: settings, counters, file names, the
// KESTRIN variables, the values of the last call and the armed trap, with
// the services a run uses (console, files, clock, command interpreter),
// which tests replace.
#pragma once

#include <cstdint>

#include "common/console.h"
#include "common/files.h"
#include "common/run_lock.h"
#include "common/services.h"
#include "common/text.h"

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
  format,
  screen_lines,
  old_bulletin,
};

// Values of the configuration's statements.
struct Settings {
  Text mc, lu, nd, bb, dt, ou, cf;
  float up = 0;
};

// The six daily totals with the number texts they were last saved as.
struct DailyTotals {
  float tdl = 0, tul = 0, fdl = 0, ful = 0, tms = 0, ton = 0;
  Text tdl_text, tul_text, fdl_text, ful_text, tms_text, ton_text;
};

// The values of the last call, named by the token that shows them.
struct CallValues {
  Text nme, cty, spd, usr, als, cal, mns, lon, lof, dte, cln;
  std::int32_t mss = 0;
  float fld = 0, flu = 0;
  std::int32_t dlo = 0, ulo = 0;
};

struct Run {
  Run(Console& console, FileTable& files, Clock clock, Text comspec)
      : console(console), files(files), clock(std::move(clock)), comspec(std::move(comspec)) {}

  Console& console;
  FileTable& files;
  Clock clock;
  Text comspec;  // the command interpreter, from COMSPEC

  // Run sequence.
  Text program_name = "kestrin";  // as called, for the help text
  double start_time = 0;
  int panel_bottom_row = 6;
  bool reset_requested = false;
  int step = 0;  // the step of the run sequence under way
  Trap trap = Trap::none;
  RunLock lock;                   // held from the configuration to the end
  double lock_wait_seconds = 60;  // how long a run waits for another to end

  // Configuration.
  Settings settings;
  int statement_count = 0;
  int screen_count = 0;
  int format_count = 0;
  int exclusion_count = 0;

  // File names.
  Text config_file_name = "kestrin.cfg";
  Text log_file_name = "c:\\max\\max.log";
  Text data_file_name = "kestrin.dat";
  Text output_file_name;
  Text compiled_file_name;
  Text screen_file_name;
  Text format_file_name;
  Text control_file_name;
  FileId format_file = no_file;  // the Format file while the time text holds it open

  // KESTRIN variables.
  Text last_run_date;
  Text last_screen_file;
  Text screen_index;
  Text format_index;
  DailyTotals totals;

  // Eligibility.
  bool caller_excluded = false;
  Text control_speed;
  Text control_veto;

  // The last call and the working values of the log scan.
  CallValues call;
  Text log_caller_name;
  Text log_time;
  float transfer_bytes = 0;
  std::int32_t reimbursed_bytes = 0;
  std::int16_t qwk_upload_pending = 0;
  std::int16_t lines_since_qwk = 0;
};

}  // namespace kestrin
