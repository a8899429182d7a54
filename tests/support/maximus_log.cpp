/*
 * Makes the log text and record files that a log scan reads, and runs the scan itself. Sessions
 * are kept as lines without their ends, so a test can join or change them before log_of adds the
 * ends. lines_of_call composes a session from a LoggedCall by way of log_line, and run_scan turns
 * both ways a scan can end, a return or a thrown RunEnd, into one ScanOutcome.
 */
#include "support/maximus_log.h"

#include "support/state_run.h"

#include "capture/log_scan.h"
#include "core/traps.h"

namespace kestrin::testing {

std::string log_line(char flag, const std::string& time, const std::string& text,
                     const std::string& day) {
  // The columns depend on the widths: a day of six characters puts the time at column 10, and a
  // time of eight puts the text at column 24. A shorter day such as "4 Mar" would shift both.
  return std::string(1, flag) + " " + day + " " + time + " MAX  " + text;
}

std::string log_of(const Lines& lines, const std::string& line_end) {
  std::string out;
  for (const std::string& line : lines) out += line + line_end;
  return out;
}

Lines joined_lines(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

namespace {

// The empty string at the end becomes a bare line end in log_of, the blank line that parts this
// session from the next.
const Lines maximus2 = {
    "+ 14 Mar 17:58:03 MAX  Begin, v3.03 (task=1)",
    ": 14 Mar 17:58:03 MAX  Caller at 14400 bps",
    "+ 14 Mar 17:58:15 MAX  Sample Caller calling (U#=23)",
    ": 14 Mar 17:58:20 MAX  Msg.area 1 (General)",
    "# 14 Mar 18:01:09 MAX  Msg to Sysop, area 1, #412",
    "# 14 Mar 18:02:40 MAX  Altered msg to Sysop, area 1, #412",
    ": 14 Mar 18:05:10 MAX  File area 3 (Utilities)",
    "+ 14 Mar 18:06:55 MAX  CPS: 1388 (162304 bytes)  Efficiency: 96%",
    "= 14 Mar 18:06:55 MAX  DL-Z C:\\MAX\\FILE\\UTIL\\LIST92.ZIP",
    "= 14 Mar 18:11:09 MAX  Free DL: reimbursed 94 Kb",
    "! 14 Mar 18:12:00 MAX  Time limit",
    "+ 14 Mar 18:12:20 MAX  Sample Caller off-line. Calls=57, Len=14, Today=14",
    ": 14 Mar 18:12:21 MAX  End, v3.03 (0)",
    "",
};

const Lines maximus3 = {
    "+ 14 Mar 17:58:03 MAX  Begin, v3.03 (task=1)",
    ": 14 Mar 17:58:03 MAX  Caller at 14400 bps",
    "+ 14 Mar 17:58:15 MAX  Sample Caller calling",
    "# 14 Mar 18:01:09 MAX  Msg to Sysop, area 1, #412",
    "+ 14 Mar 18:06:55 MAX  CPS: 1388 (162304 bytes)  Efficiency: 96%",
    "= 14 Mar 18:06:55 MAX  DL-Z /var/max/file/util/list92.zip",
    "+ 14 Mar 18:12:20 MAX  Sample Caller off-line. Calls=57, Len=14, Today=14",
    ": 14 Mar 18:12:21 MAX  End, v3.03 (0)",
    "",
};

const Lines dropped = {
    "+ 14 Mar 18:20:01 MAX  Begin, v3.03 (task=1)",
    ": 14 Mar 18:20:01 MAX  Caller at 2400 bps",
    ": 14 Mar 18:20:09 MAX  Caller dropped carrier",
    ": 14 Mar 18:20:10 MAX  End, v3.03 (1)",
    "",
};

}  // namespace

Lines maximus2_session() { return maximus2; }
Lines maximus3_session() { return maximus3; }
Lines dropped_carrier_session() { return dropped; }

Lines lines_of_call(const LoggedCall& call) {
  // call.start has no seconds, so "19:00" and ":05" make 19:00:05, and the whole session stays
  // within one minute.
  const auto line = [&](char flag, const char* seconds, const std::string& text) {
    return log_line(flag, call.start + seconds, text, call.day);
  };
  Lines lines{line('+', ":00", "Begin, v3.03 (task=" + std::to_string(call.task) + ")")};
  if (call.speed != 0) {
    lines.push_back(line(':', ":00", "Caller at " + std::to_string(call.speed) + " bps"));
  }
  lines.push_back(line('+', ":05", call.caller + " calling"));
  if (call.bytes != 0) {
    const std::string bytes = std::to_string(call.bytes);
    lines.push_back(line('+', ":20", "CPS: 900 (" + bytes + " bytes)  Efficiency: 95%"));
    lines.push_back(line('=', ":20", "DL-Z C:\\MAX\\FILE\\UTIL\\NEW.ZIP"));
  }
  if (call.logs_on) {
    const std::string name = call.alias.empty() ? call.caller : call.alias;
    lines.push_back(line('+', ":50", name + " off-line. Calls=2, Len=1, Today=1"));
  }
  lines.push_back(line(':', ":51", "End, v3.03 (0)"));
  lines.push_back("");
  return lines;
}

// Each replace puts in as many bytes as it takes out, so the later offsets hold, and the zero fill
// ends the strings. Name and city must each be shorter than 36 bytes, or no zero is left before
// the next field. The size must reach past the speed's two bytes.
std::string maximus_user_record(const std::string& name, const std::string& city,
                                const std::string& alias, unsigned speed, size_t size) {
  std::string record(size, '\0');
  record.replace(0, name.size(), name);
  record.replace(36, city.size(), city);
  record.replace(72, alias.size(), alias);
  const size_t speed_at = size >= 468 ? 166 : 164;
  // Low byte first: 14400 is 0x3840 and is stored as 40 38. Two bytes hold speeds up to 65535.
  record[speed_at] = static_cast<char>(speed & 0xff);
  record[speed_at + 1] = static_cast<char>(speed >> 8);
  return record;
}

void write_plain_format_file(const TestRun& t, const std::string& name) {
  // The last twelve patterns differ only in their number, 01 to 12, so a date in the output shows
  // which of them was used.
  t.dir.write(name, crlf_lines({"%2:%3:%4", "am", "pm", "%1.01.%4", "%1.02.%4", "%1.03.%4",
                                "%1.04.%4", "%1.05.%4", "%1.06.%4", "%1.07.%4", "%1.08.%4",
                                "%1.09.%4", "%1.10.%4", "%1.11.%4", "%1.12.%4"}));
}

void write_exclusion_list(TestRun& t, const std::vector<std::string>& names) {
  t.dir.write("exc.(x)", record_file_bytes(names));
  // Taken from the same list as the file, so the count matches the records written.
  t.run.settings.exclusion_count = static_cast<int>(names.size());
}

ScanOutcome run_scan(Run& run, const LogScanState& before) {
  // Declared outside the try, so that the state the scan had reached can still be read when RunEnd
  // cuts it short.
  LogScan scan{run.context, run.settings, run.names, run.eligibility, run.variables, run.call};
  scan.state = before;
  arm(run.context, Trap::format);
  try {
    testing::scan_as_a_run(run, scan);
    // The status stays -1 here, since the run has not ended. Exceptions other than RunEnd pass
    // through to the test.
    return {true, -1, scan.state};
  } catch (const RunEnd& end) {
    return {false, exit_status_of(end.outcome), scan.state};
  }
}

}  // namespace kestrin::testing
