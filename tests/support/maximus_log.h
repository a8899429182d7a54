// Hand-made Maximus logs for the tests of the log scan: lines of the shape
// Maximus writes (flag in column 1, time in columns 10 to 17, the message
// text from column 24), the sessions of the two Maximus releases, and the
// record files and Format file a scan reads beside the log.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "app/run.h"
#include "capture/log_scan_state.h"
#include "support/state_run.h"  // record_file_bytes
#include "support/test_run.h"

namespace kestrin::testing {

// "+ 14 Mar 17:58:03 MAX  " followed by the text; no line end. day: as
// Maximus writes the date, "14 Mar".
std::string log_line(char flag, const std::string& time, const std::string& text,
                     const std::string& day = "14 Mar");

using Lines = std::vector<std::string>;

// The lines joined, each followed by the line end ("\r\n" or "\n").
std::string log_of(const Lines& lines, const std::string& line_end = "\r\n");
// The sessions one after the other.
Lines joined_lines(std::initializer_list<Lines> parts);

// The sample sessions, as their lines (no line ends). The session of
// Maximus 2 names the user number on its caller line, that of Maximus 3
// does not.
Lines maximus2_session();
Lines maximus3_session();
// A caller who dropped carrier before logging on.
Lines dropped_carrier_session();

// One call, for the tests of runs over many calls: its session begins at
// `start` (hh:mm) and lasts a minute.
struct LoggedCall {
  std::string caller;           // the name of its caller line
  std::string start = "19:00";
  std::string day = "14 Mar";
  int task = 1;
  unsigned speed = 2400;        // of its "Caller at" line; 0: no such line
  long bytes = 0;               // one download of that many bytes; 0: none
  bool logs_on = true;          // false: refused at logon, End without a sign-off line
  std::string alias{};          // the sign-off line's name; empty: the caller's
};
// Begin, speed, caller line, the download, sign-off (for a caller who logs
// on) and End, with the empty line Maximus writes after it.
Lines lines_of_call(const LoggedCall& call);

// A last user record as Maximus writes it at a caller's logon: name, city
// and alias as C strings, and the connect speed at offset 166 of the 468
// bytes of Maximus 3 for UNIX and NG (164 of the 460 of Maximus 2).
std::string maximus_user_record(const std::string& name, const std::string& city,
                                const std::string& alias = "", unsigned speed = 0,
                                size_t size = 468);

// A Format file whose time pattern is "%2:%3:%4", so a log time shows as it
// is written.
void write_plain_format_file(const TestRun& t, const std::string& name);

// The exclusion list file of the EX statements, and their count.
void write_exclusion_list(TestRun& t, const std::vector<std::string>& names);

// How a scan ended: returned with a caller, or ended the run; and the
// scan's working values at its end.
struct ScanOutcome {
  bool returned = false;
  int status = -1;  // exit status when the run ended
  LogScanState state;
};

// Runs the scan of the run's records as the run sequence does, under the
// Format file trap; the scan's working values start as `before`.
ScanOutcome run_scan(Run& run, const LogScanState& before = {});

}  // namespace kestrin::testing
