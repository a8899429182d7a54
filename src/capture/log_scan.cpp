#include "capture/log_scan.h"

#include <cerrno>
#include <cstring>

#include "capture/last_session.h"
#include "capture/log_search.h"
#include "capture/log_walk.h"
#include "capture/session_statistics.h"
#include "capture/session_task.h"
#include "core/configuration.h"
#include "core/data_file.h"
#include "core/messages.h"
#include "core/node_names.h"
#include "core/panel.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/file_services.h"
#include "files/file_stamp.h"
#include "files/record_access.h"
#include "text/error.h"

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
FileId open_log(FileTable& files, const RunFiles& names) {
  return open_binary_for_reading(files, names.log_file_name);
}

// Why the session gives no caller to list.
Text no_caller_cause(const LogScan& scan) {
  if (!scan.state.caller_line_name.empty() && scan.eligibility.caller_excluded) {
    return "the last user file names \"" + scan.call.caller_name +
           "\", whom an EX statement excludes";
  }
  if (scan.state.alias_excluded) {
    return "the sign-off line names \"" + scan.call.alias + "\", whom an EX statement excludes";
  }
  return "the last session in " + path_on_disk(scan.names.log_file_name) +
         " has no caller line with a name";
}

[[noreturn]] void end_without_caller(LogScan& scan) {
  RunContext& context = scan.context;
  const Text& log = scan.names.log_file_name;
  show_status(context.console, msg::no_caller);
  show_file(context.console, log);
  save_variables(context, scan.names, scan.variables);
  tell_cause(context, msg::no_caller, log, no_caller_cause(scan), Outcome::nobody_listed);
  locate(context.console, context.panel_bottom_row, 1);
  end_run(Outcome::nobody_listed);
}

// Why the caller of the session is not to be listed: Maximus writes the
// last user file only when a caller logs on, so a caller refused at logon
// leaves the one before in it; and a caller who logged on signs off.
Text not_logged_on_cause(const LogScan& scan, long session_start) {
  const Text session = "\"" + scan.state.caller_line_name + "\" of the session at byte " +
                       std::to_string(session_start) + " of " +
                       path_on_disk(scan.names.log_file_name) + " did not log on: ";
  if (!names_record_caller(scan.call, scan.state.caller_line_name)) {
    // In a shared log the line may be a caller of a node begun before.
    const Text shared = scan.task != any_task ? " (or another node's caller)" : "";
    return session + "the last user file " + path_on_disk(scan.names.last_user_file_name) +
           " names \"" + scan.call.caller_name + "\", the caller before" + shared;
  }
  return session + "the session ended without a sign-off line";
}

// Nobody is listed and nothing is saved: the day's totals stay as they were.
[[noreturn]] void end_not_logged_on(LogScan& scan, long session_start) {
  RunContext& context = scan.context;
  const Text& log = scan.names.log_file_name;
  show_status(context.console, msg::not_logged_on);
  show_file(context.console, log);
  close_all(context.files);
  tell_cause(context, msg::not_logged_on, log, not_logged_on_cause(scan, session_start),
             Outcome::nobody_listed);
  locate(context.console, context.panel_bottom_row, 1);
  end_run(Outcome::nobody_listed);
}

// Whether the session's caller line names the last user record's caller.
bool names_the_record(const LogScan& scan) {
  if (scan.task != any_task) return scan.state.caller_confirmed;
  return names_record_caller(scan.call, scan.state.caller_line_name);
}

// The lines of a session that another node's overlaps are not all its own.
Text shared_log_note(const LogScan& scan) {
  const Text other = scan.state.other_task >= 0
                         ? "a session of node " + std::to_string(scan.state.other_task)
                         : "another node's session";
  return path_on_disk(scan.names.log_file_name) + " is shared with other nodes: " + other +
         " overlaps this call, whose messages and files may count the other caller's; one log "
         "per node gives exact statistics";
}

[[noreturn]] void stop_without_session(RunContext& context, const RunFiles& names, int task) {
  const Text of_task = task == any_task ? "" : " of node " + std::to_string(task);
  stop_with_message(context, msg::no_session, names.log_file_name,
                    path_on_disk(names.log_file_name) + " holds no session start" + of_task +
                        " (\" MAX  Begin, \")",
                    CursorAfterStop::not_moved, Outcome::nobody_listed);
}

// An empty log cannot be positioned in.
long length_of_log(FileTable& files, const RunFiles& names, FileId log) {
  const long length = file_length(files, log);
  if (length == 0) {
    fail(err::bad_record_number, path_on_disk(names.log_file_name) + " is empty");
  }
  return length;
}

// The early look's answer holds while the log is as it was then: the search
// is not made twice (a log without any session is read whole by it).
bool reused_early_look(const LogScan& scan) {
  return scan.early != nullptr && scan.early->looked && scan.early->task == scan.task &&
         scan.early->log.same_file_state(stamp_of(disk_of(scan.context.files), scan.names.log_file_name));
}

// Only a caller who logged on is listed: one whose caller line names the
// last user record's caller, and who signed off if the session reached its
// End line. Any other ends the run.
void list_caller_who_logged_on(LogScan& scan, long session_start) {
  const LogScanState& state = scan.state;
  if (!state.caller_line_name.empty() && !names_the_record(scan)) {
    end_not_logged_on(scan, session_start);
  }
  if (state.log_caller_name.empty()) end_without_caller(scan);
  if (state.end_line_met && !state.sign_off_examined) end_not_logged_on(scan, session_start);
  if (state.shared_log) note_below_panel(scan.context, shared_log_note(scan));
  record_session(scan);
}

}  // namespace

void remove_bulletins_of_new_day(RunContext& context, const Variables& variables) {
  if (run_today(context) == variables.last_run_date) return;
  for (const char* name : {"callers.mec", "callers.bbs"}) {
    if (file_exists(context.files, name)) delete_files(context.files, name);
  }
}

int node_of_last_session(RunContext& context, const Settings& settings, const RunFiles& names) {
  arm(context, Trap::log);
  require_node(settings.node, names.log_file_name, "LG");
  FileTable& files = context.files;
  const FileId log = open_log(files, names);
  const long session_start = find_last_session_start(files, log, length_of_log(files, names, log));
  if (session_start == 0) stop_without_session(context, names, any_task);
  const int task = task_at(context.files, log, session_start);
  close(context.files, log);
  return task;
}

void scan_log(LogScan& scan) {
  RunContext& context = scan.context;
  RunFiles& names = scan.names;
  // Still the Format file trap of the date text, which runs this start again
  // after its fallback.
  arm(context, Trap::format);
  show_status(context.console, msg::reading_log);
  show_file(context.console, names.log_file_name);
  guarded(context, names, [&] {
    close(context.files, scan.exclusion_list);
    scan.exclusion_list = open_record_file(context.files, exclusion_list_file);
    remove_bulletins_of_new_day(context, scan.variables);
    reset_call_values(scan);
  });

  arm(context, Trap::log);
  FileTable& files = context.files;
  const FileId log = open_log(files, names);
  const long length = length_of_log(files, names, log);
  const bool reused = reused_early_look(scan);
  const long session_start =
      reused ? scan.early->position : find_last_session_start(files, log, length, scan.task);
  if (session_start == 0) stop_without_session(context, names, scan.task);
  scan.session = reused ? scan.early->mark
                        : mark_of_session(files, names.log_file_name, log, length, session_start);
  // A call that ended in a crash or a hang-up has no sign-off line, and so
  // no minutes, however the log happens to end.
  const WalkEnd end = walk_session(scan, log, session_start);
  if (end == WalkEnd::resetting_minutes || !scan.state.sign_off_examined) {
    scan.call.minutes = "0";
  }
  list_caller_who_logged_on(scan, session_start);
}

}  // namespace kestrin
