#include "capture/log_scan.h"

#include <cerrno>
#include <cstring>

#include "capture/last_session.h"
#include "capture/log_search.h"
#include "capture/log_walk.h"
#include "capture/session_statistics.h"
#include "common/error.h"
#include "common/file_names.h"
#include "common/file_services.h"
#include "common/file_stamp.h"
#include "common/record_access.h"
#include "core/configuration.h"
#include "core/data_file.h"
#include "core/messages.h"
#include "core/panel.h"
#include "core/traps.h"

namespace kestrin {

namespace {

void reset_call_values(LogScan& scan) {
  CallValues& call = scan.call;
  call.files_downloaded = call.files_uploaded = 0;
  call.kilobytes_downloaded = call.kilobytes_uploaded = 0;
  call.messages = 0;
  call.logon_time.clear();
  call.logoff_time.clear();
  call.log_logon_time.clear();
  call.log_logoff_time.clear();
  LogScanState& state = scan.state;
  state.bytes_downloaded = state.bytes_uploaded = 0;
  state.log_caller_name.clear();
  state.alias_excluded = false;
  state.transfer_bytes = 0;
  state.transfer_taken_off = false;
  state.sign_off_examined = false;
}

// The log is Maximus's: only read, and opened only when it is there, so
// that a wrong name does not leave an empty log behind.
FileId open_log(RunContext& context) {
  return open_binary_for_reading(context.files, context.log_file_name);
}

// Why the session gives no caller to list.
Text no_caller_cause(const LogScan& scan) {
  if (scan.eligibility.caller_excluded) {
    return "the last user file names \"" + scan.call.caller_name +
           "\", whom an EX statement excludes";
  }
  if (scan.state.alias_excluded) {
    return "the sign-off line names \"" + scan.call.alias + "\", whom an EX statement excludes";
  }
  return "the last session in " + path_on_disk(scan.context.log_file_name) +
         " has no caller line with a name";
}

[[noreturn]] void end_without_caller(LogScan& scan) {
  RunContext& context = scan.context;
  show_status(context.console, msg::no_caller);
  show_file(context.console, context.log_file_name);
  save_variables(context, scan.variables);
  tell_cause(context, msg::no_caller, context.log_file_name, no_caller_cause(scan),
             Outcome::nobody_listed);
  locate(context.console, context.panel_bottom_row, 1);
  end_run(Outcome::nobody_listed);
}

// The early look's answer holds while the log is as it was then: the search
// is not made twice (a log without any session is read whole by it).
bool reused_early_look(const LogScan& scan) {
  return scan.early != nullptr && scan.early->looked &&
         scan.early->log.same_file_state(stamp_of(scan.context.log_file_name));
}

}  // namespace

void remove_bulletins_of_new_day(RunContext& context, const Variables& variables) {
  if (run_today(context) == variables.last_run_date) return;
  for (const char* name : {"callers.mec", "callers.bbs"}) {
    if (file_exists(context.files, name)) delete_files(context.files, name);
  }
}

void scan_log(LogScan& scan) {
  RunContext& context = scan.context;
  // Still the Format file trap of the date text, which runs this start again
  // after its fallback.
  arm(context, Trap::format);
  show_status(context.console, msg::reading_log);
  show_file(context.console, context.log_file_name);
  guarded(context, [&] {
    close(context.files, scan.exclusion_list);
    scan.exclusion_list = open_record_file(context.files, exclusion_list_file);
    remove_bulletins_of_new_day(context, scan.variables);
    reset_call_values(scan);
  });

  arm(context, Trap::log);
  const FileId log = open_log(context);
  const long length = file_length(context.files, log);
  // Positioning at byte 0 of an empty log fails.
  if (length == 0) {
    fail(err::bad_record_number, path_on_disk(context.log_file_name) + " is empty");
  }
  const bool reused = reused_early_look(scan);
  const long session_start =
      reused ? scan.early->position : find_last_session_start(context.files, log, length);
  if (session_start == 0) {
    stop_with_message(context, msg::no_session, context.log_file_name,
                      path_on_disk(context.log_file_name) +
                          " holds no session start (\" MAX  Begin, \")",
                      CursorAfterStop::not_moved, Outcome::nobody_listed);
  }
  scan.session = reused ? scan.early->mark : mark_of_session(context, log, length, session_start);
  // A call that ended in a crash or a hang-up has no sign-off line, and so
  // no minutes, however the log happens to end.
  const WalkEnd end = walk_session(scan, log, session_start);
  if (end == WalkEnd::resetting_minutes || !scan.state.sign_off_examined) {
    scan.call.minutes = "0";
  }
  if (scan.state.log_caller_name.empty()) end_without_caller(scan);
  record_session(scan);
}

}  // namespace kestrin
