// One scan of the log: the context it runs in, the records it reads and
// writes, and its working values, which live only as long as the scan.
#pragma once

#include <cstdint>

#include "capture/last_session.h"
#include "capture/session_task.h"
#include "core/run_context.h"
#include "core/run_state.h"
#include "files/files.h"
#include "text/text.h"

namespace kestrin {

struct LogScanState {
  Text log_caller_name;            // from the caller line; emptied for a caller not to be listed
  Text caller_line_name;           // the name of the session's caller line, kept when EX empties the other
  bool caller_confirmed = false;   // a caller line names the last user record's caller (a given node)
  bool end_line_met = false;       // an End line, after the session's caller line when one is known
  bool shared_log = false;         // lines of another node's session were met within this one
  int other_task = -1;             // the task of another node's session start met within it
  bool start_is_ours = true;       // the last session start met is this session's own
  int others_waiting = 0;          // other nodes' sessions begun within it, no caller line yet
  int others_signed_off = 0;       // other nodes' sign-offs whose End line is still to come
  bool alias_excluded = false;     // the sign-off line's name is in the exclusion list
  bool caller_excluded = false;    // the caller is in it: the last user record's, or a caught-up caller line's
  Text log_time;                   // hh:mm:ss of the caller or sign-off line just met
  bool sign_off_examined = false;  // the minutes come from a sign-off line or are 0
  float transfer_bytes = 0;        // of the last transfer line met
  // Counted line by line; the call's kilobytes once the session is recorded.
  std::int32_t bytes_downloaded = 0;
  std::int32_t bytes_uploaded = 0;
  std::int32_t reimbursed_bytes = 0;  // set by a free download, until it is corrected
  bool transfer_taken_off = false;    // by a free download, since the last transfer line
  std::int16_t qwk_upload_pending = 0;
  std::int16_t lines_since_qwk = 0;
};

struct LogScan {
  LogScan(RunContext& context, const Settings& settings, RunFiles& names,
          const Eligibility& eligibility, Variables& variables, CallValues& call)
      : context(context),
        settings(settings),
        names(names),
        eligibility(eligibility),
        variables(variables),
        call(call) {}

  RunContext& context;
  const Settings& settings;        // exclusion_count
  RunFiles& names;                 // the log's, and the Format file's for the times
  const Eligibility& eligibility;  // caller_excluded
  // last_run_date, the daily totals and the listing memory, saved when the
  // call is listed (or at once when there is none to list)
  Variables& variables;
  CallValues& call;
  const LastSession* early = nullptr;  // what the run found before, reused while the log is unchanged
  // The node given for the run: the scan takes the last session of that
  // task and tells the lines of other nodes' sessions in a shared log from
  // its own by the last user record's caller. any_task: the log's last
  // session, as a board of one node writes it.
  int task = any_task;
  // A session of the catch-up, before the log's last: its caller is not
  // the last user record's, and the session ends where the next begins
  // (window_end, the next session start's position; 0: at the log's end).
  bool caught_up = false;
  long window_end = 0;
  SessionMark session;                 // of the session walked
  FileId exclusion_list = no_file;     // held open for the sign-off line's check
  LogScanState state;
};

}  // namespace kestrin
