#include "capture/log_scan.h"

#include "capture/log_search.h"
#include "capture/log_walk.h"
#include "capture/session_statistics.h"
#include "common/error.h"
#include "common/file_names.h"
#include "common/file_services.h"
#include "common/record_access.h"
#include "core/configuration.h"
#include "core/data_file.h"
#include "core/messages.h"
#include "core/panel.h"
#include "core/traps.h"

namespace kestrin {

namespace {

// The bulletin of the day before under its fixed names.
void remove_bulletins_of_new_day(Run& run) {
  if (today_text(run.clock) == run.last_run_date) return;
  for (const char* name : {"callers.mec", "callers.bbs"}) {
    if (resolve_name(name).exists) delete_files(run.files, name);
  }
}

void reset_call_values(Run& run) {
  CallValues& call = run.call;
  call.fld = call.flu = 0;
  call.dlo = call.ulo = 0;
  call.mss = 0;
  run.log_caller_name.clear();
  call.lon.clear();
  call.lof.clear();
  run.transfer_bytes = 0;
}

// The log is Maximus's: opened only when it is there, so that a wrong name
// does not leave an empty log behind.
FileId open_log(Run& run) {
  const ResolvedName name = resolve_name(run.log_file_name);
  if (name.error != 0) fail(name.error);
  if (!name.exists) fail(err::file_not_found);
  return open_binary(run.files, run.log_file_name);
}

[[noreturn]] void end_without_caller(Run& run) {
  show_status(run.console, msg::no_caller);
  show_file(run.console, run.log_file_name);
  locate(run.console, run.panel_bottom_row, 1);
  save_variables(run);
  end_run(exit_status_of(msg::no_caller));
}

}  // namespace

void scan_log(Run& run) {
  show_status(run.console, msg::reading_log);
  show_file(run.console, run.log_file_name);
  // Still under the Format file trap, which runs this again after its fallback.
  FileId exclusion_list = no_file;
  guarded(run, [&] {
    close(run.files, exclusion_list);
    exclusion_list = open_record_file(run.files, exclusion_list_file);
    remove_bulletins_of_new_day(run);
    reset_call_values(run);
  });

  arm(run, Trap::log);
  const FileId log = open_log(run);
  const long length = file_length(run.files, log);
  if (length == 0) fail(err::bad_record_number);
  const long session_start = find_last_session_start(run.files, log, length);
  if (session_start == 0) {
    stop_with_message(run, msg::no_session, run.log_file_name, CursorAfterStop::not_moved);
  }
  if (walk_session(run, log, exclusion_list, session_start) == WalkEnd::resetting_minutes) {
    run.call.mns = "0";
  }
  if (run.log_caller_name.empty()) end_without_caller(run);
  record_session(run);
}

}  // namespace kestrin
