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

// "+ 14 Mar 17:58:03 MAX  " followed by the text; no line end.
std::string log_line(char flag, const std::string& time, const std::string& text);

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
