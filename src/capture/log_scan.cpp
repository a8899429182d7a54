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
#include "core/listing_memory.h"
#include "core/messages.h"
#include "core/node_names.h"
#include "core/panel.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/file_services.h"
#include "files/file_stamp.h"
#include "files/record_access.h"
#include "text/error.h"
#include "text/number.h"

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
Text no_caller_cause(const LogScan& scan, long session_start) {
  const LogScanState& state = scan.state;
  if (state.caller_excluded && scan.caught_up) {
    return "the caller line of the session at byte " + std::to_string(session_start) + " of " +
           path_on_disk(scan.names.log_file_name) + " names \"" + state.caller_line_name +
           "\", whom an EX statement excludes";
  }
  if (!state.caller_line_name.empty() && state.caller_excluded) {
    return "the last user file names \"" + scan.call.caller_name +
           "\", whom an EX statement excludes";
  }
  if (state.alias_excluded) {
    return "the sign-off line names \"" + scan.call.alias + "\", whom an EX statement excludes";
  }
  return "the last session in " + path_on_disk(scan.names.log_file_name) +
         " has no caller line with a name";
}

// Why the caller of the session is not to be listed: Maximus writes the
// last user file only when a caller logs on, so a caller refused at logon
// leaves the one before in it; and a caller who logged on signs off.
Text not_logged_on_cause(const LogScan& scan, long session_start) {
  const Text session = "\"" + scan.state.caller_line_name + "\" of the session at byte " +
                       std::to_string(session_start) + " of " +
                       path_on_disk(scan.names.log_file_name) + " did not log on: ";
  if (!scan.caught_up && !names_record_caller(scan.call, scan.state.caller_line_name)) {
    // In a shared log the line may be a caller of a node begun before.
    const Text shared = scan.task != any_task ? " (or another node's caller)" : "";
    return session + "the last user file " + path_on_disk(scan.names.last_user_file_name) +
           " names \"" + scan.call.caller_name + "\", the caller before" + shared;
  }
  return session + "the session ended without a sign-off line";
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

SessionOutcome listing_nobody(const char* message, const Text& cause) {
  return {false, message, cause, CursorAfterStop::row6_column1};
}

SessionOutcome no_session_outcome(const RunFiles& names, int task) {
  const Text of_task = task == any_task ? "" : " of node " + std::to_string(task);
  return {false, msg::no_session,
          path_on_disk(names.log_file_name) + " holds no session start" + of_task +
              " (\" MAX  Begin, \")",
          CursorAfterStop::not_moved};
}

[[noreturn]] void stop_without_session(RunContext& context, const RunFiles& names, int task) {
  const SessionOutcome none = no_session_outcome(names, task);
  stop_with_message(context, none.message, names.log_file_name, none.cause, none.cursor,
                    Outcome::nobody_listed);
}

// An empty log cannot be positioned in. Taken as the log was opened, just
// before.
long length_of_log(FileTable& files, const RunFiles& names, FileId log) {
  const long length = length_at_opening(files, log);
  if (length == 0) {
    fail(err::bad_record_number, path_on_disk(names.log_file_name) + " is empty");
  }
  return length;
}

// The early look's answer holds while the log is as it was then: the search
// is not made twice (a log without any session is read whole by it).
bool reused_early_look(const LogScan& scan, const ResolvedName& log) {
  return scan.early != nullptr && scan.early->looked && scan.early->task == scan.task &&
         scan.early->log.same_file_state(stamp_of(disk_of(scan.context.files), log));
}

// Only a caller who logged on is listed: one whose caller line names the
// last user record's caller (a caught-up session has no record to ask),
// and who signed off if the session reached its End line.
SessionOutcome judge_session(const LogScan& scan, long session_start) {
  const LogScanState& state = scan.state;
  if (!scan.caught_up && !state.caller_line_name.empty() && !names_the_record(scan)) {
    return listing_nobody(msg::not_logged_on, not_logged_on_cause(scan, session_start));
  }
  if (state.log_caller_name.empty()) {
    return listing_nobody(msg::no_caller, no_caller_cause(scan, session_start));
  }
  if (state.end_line_met && !state.sign_off_examined) {
    return listing_nobody(msg::not_logged_on, not_logged_on_cause(scan, session_start));
  }
  return {true, nullptr, {}};
}

// The session walked and judged; a call is counted, and every session is
// remembered, listed or not. A caller who did not log on counts nothing.
SessionOutcome walk_and_judge(LogScan& scan, FileId log, long session_start) {
  const DailyTotals before = scan.variables.totals;
  // A call that ended in a crash or a hang-up has no sign-off line, and so
  // no minutes, however the log happens to end.
  const WalkEnd end = walk_session(scan, log, session_start);
  if (end == WalkEnd::resetting_minutes || !scan.state.sign_off_examined) {
    scan.call.minutes = "0";
  }
  const SessionOutcome outcome = judge_session(scan, session_start);
  if (outcome.listed) {
    if (scan.state.shared_log) note_below_panel(scan.context, shared_log_note(scan));
    record_session(scan);
    return outcome;
  }
  if (msg::same(outcome.message, msg::not_logged_on)) scan.variables.totals = before;
  SessionMark examined = scan.session;
  examined.listed = false;
  remember_listed(scan.variables.listing, examined);
  return outcome;
}

// The values of a caught-up call: the run's date; the last user record's
// values only once its caller turns out to be the session's.
CallValues caught_up_values(const CallValues& last) {
  CallValues call;
  call.date = last.date;
  return call;
}

void take_record_values(CallValues& call, const CallValues& record, const Text& caller) {
  call.caller_name = caller;
  const bool same = names_record_caller(record, caller);
  if (same) {
    call.city = record.city;
    call.record_alias = record.record_alias;
  }
  // No control file and no other record speaks for this call.
  if (read_number(call.speed) == 0) {
    call.speed = same && read_number(record.record_speed) != 0 ? record.record_speed : Text();
  }
}

// One session of the catch-up, walked with values of its own; true when it
// lists a call.
bool scan_caught_up(LogScan& last, FileId log, long length, const CaughtUpSession& session,
                    CaughtUpCall& listed) {
  listed.call = caught_up_values(last.call);
  LogScan scan{last.context, last.settings, last.names, last.eligibility, last.variables,
               listed.call};
  scan.task = last.task;
  scan.caught_up = true;
  scan.window_end = session.next;
  scan.exclusion_list = last.exclusion_list;
  scan.session =
      mark_of_session(last.context.files, last.names.log_file_name, log, length, session.start);
  if (!walk_and_judge(scan, log, session.start).listed) return false;
  take_record_values(listed.call, last.call, scan.state.log_caller_name);
  listed.totals = last.variables.totals;
  return true;
}

void catch_up(LogScan& scan, FileId log, long length, long last_start, ScanResult& result) {
  result.catch_up = sessions_to_catch_up(scan.context, scan.names, scan.variables.listing,
                                         scan.task, log, last_start);
  for (const CaughtUpSession& session : result.catch_up.sessions) {
    CaughtUpCall listed;
    if (scan_caught_up(scan, log, length, session, listed)) result.caught_up.push_back(listed);
  }
  const Text passed = passed_over_note(result.catch_up, scan.names);
  if (!passed.empty()) note_below_panel(scan.context, passed);
}

}  // namespace

void remove_bulletins_of_new_day(RunContext& context, const RunFiles& names,
                                 const Variables& variables) {
  if (run_today(context) == variables.last_run_date) return;
  FileTable& files = context.files;
  const auto own = [&](const char* name) {
    const std::string path = absolute_path(resolve_name(disk_of(files), name).path);
    return path == absolute_path(resolve_name(disk_of(files), names.output_file_name).path) ||
           path == absolute_path(resolve_name(disk_of(files), names.compiled_file_name).path);
  };
  for (const char* name : {"callers.mec", "callers.bbs"}) {
    if (!own(name) && file_exists(files, name)) delete_files(files, name);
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

ScanResult scan_log(LogScan& scan) {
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
    remove_bulletins_of_new_day(context, names, scan.variables);
    reset_call_values(scan);
  });

  arm(context, Trap::log);
  FileTable& files = context.files;
  // One resolution of the name serves the opening and the stamp.
  const ResolvedName found = resolve_name(disk_of(files), names.log_file_name);
  const FileId log = open_binary_for_reading(files, names.log_file_name, found);
  const long length = length_of_log(files, names, log);
  const bool reused = reused_early_look(scan, found);
  const long session_start =
      reused ? scan.early->position : find_last_session_start(files, log, length, scan.task);
  ScanResult result;
  if (session_start == 0) {
    close_all(files);
    result.last = no_session_outcome(names, scan.task);
    return result;
  }
  catch_up(scan, log, length, session_start, result);
  scan.session = reused ? scan.early->mark
                        : mark_of_session(files, names.log_file_name, log, length, session_start);
  result.last = walk_and_judge(scan, log, session_start);
  close(files, log);
  return result;
}

}  // namespace kestrin
