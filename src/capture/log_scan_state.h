// One scan of the log: the context it runs in, the records it reads and
// writes, and its working values, which live only as long as the scan.
#pragma once

#include <cstdint>

#include "capture/last_session.h"
#include "common/files.h"
#include "common/text.h"
#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

struct LogScanState {
  Text log_caller_name;            // from the caller line; emptied for a caller not to be listed
  bool alias_excluded = false;     // the sign-off line's name is in the exclusion list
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
  LogScan(RunContext& context, const Settings& settings, const Eligibility& eligibility,
          Variables& variables, CallValues& call)
      : context(context),
        settings(settings),
        eligibility(eligibility),
        variables(variables),
        call(call) {}

  RunContext& context;
  const Settings& settings;        // exclusion_count
  const Eligibility& eligibility;  // caller_excluded
  // last_run_date, the daily totals and the listing memory, saved when the
  // call is listed (or at once when there is none to list)
  Variables& variables;
  CallValues& call;
  const LastSession* early = nullptr;  // what the run found before, reused while the log is unchanged
  SessionMark session;                 // of the session walked
  FileId exclusion_list = no_file;     // held open for the sign-off line's check
  LogScanState state;
};

}  // namespace kestrin
