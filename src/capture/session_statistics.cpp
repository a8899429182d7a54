#include "capture/session_statistics.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "capture/control_byte.h"
#include "capture/date_time_text.h"
#include "capture/exclusion_list.h"
#include "core/data_file.h"
#include "core/listing_memory.h"
#include "text/error.h"
#include "text/number.h"

namespace kestrin {

namespace {

// The markers, each tested at its first occurrence in the line.
const Text session_start_marker = " MAX  Begin, ";
const Text speed_marker = " Caller at ";
const Text numbered_caller_marker = " calling (U#=";
const Text caller_marker = " calling";  // Maximus 3, at the line's end
const Text session_end_marker = " MAX  End,";
const Text sign_off_marker = " off-line. Calls=";
const Text calls_marker = ". Calls=";
const Text minutes_marker = ", Len=";
const Text message_marker = "  Msg to ";
const Text qwk_message_marker = "  QWK msg to ";
const Text qwk_upload_marker = "  Upload QWK packet";
const Text transfer_marker = "  CPS: ";
const Text free_download_marker = "  Free DL: reimbursed ";
const Text byte_count_start = " (";
const Text byte_count_end = " bytes)";

constexpr long time_column = 10;
constexpr long time_length = 8;
// The leftmost columns where a marker counts.
constexpr long session_end_earliest = 16;
constexpr long activity_earliest = 21;  // messages, QWK packets, transfers, free downloads
constexpr long speed_earliest = 23;
constexpr long message_column = 24;  // the message text starts here
// The speed is cut from its own column, wherever its marker begins, up to
// the line's end less this many bytes: four and the line end byte.
constexpr long speed_column = 34;
constexpr long speed_tail = 5;
constexpr long user_number_tail = 2;  // ")" and the line end byte
constexpr long kind_length = 2;       // "DL" or "UL" in the message column

bool begins_from(const Text& line, const Text& marker, long column) {
  return find_text(line, marker) >= column;
}

// A line the scan should read but cannot: a failure, not a value made up.
[[noreturn]] void unreadable_line(const Text& line, const std::string& why) {
  Text shown = line;
  while (!shown.empty() && (shown.back() == '\r' || shown.back() == '\n')) shown.pop_back();
  fail(err::illegal_function_call, "the log line \"" + shown + "\" " + why);
}

// A value stored in a 32-bit integer; one that does not fit is a failure,
// not a value made up.
std::int32_t to_long_integer(double x) {
  const long n = to_integer(x);
  if (std::isnan(x) || n < std::numeric_limits<std::int32_t>::min() ||
      n > std::numeric_limits<std::int32_t>::max()) {
    fail(err::illegal_function_call, "the session's byte count outgrows a 32-bit number");
  }
  return static_cast<std::int32_t>(n);
}

// The text from column `from` up to, not including, the first `stop` found
// from there; a failure when there is none.
Text text_up_to(const Text& line, long from, const Text& stop, const Text& after) {
  const Text rest = middle_part(line, from);
  const long at = find_text(rest, stop);
  if (at == 0) unreadable_line(line, "has no \"" + stop + "\" after \"" + after + "\"");
  return left_part(rest, at - 1);
}

// The bytes from `from` to the line's end less `tail` bytes.
Text cut_to_tail(const Text& line, long from, long tail, const char* what) {
  const long n = length_of(line) - (from - 1) - tail;
  if (n < 0) unreadable_line(line, std::string("is too short to hold ") + what);
  return middle_part(line, from, n);
}

// A value of the log as the bulletin may show it: a line that a crash broke
// or that a caller's text filled may hold any byte.
Text log_value(const Text& cut) { return before_control_byte(cut); }

Text log_time_of(const Text& line) {
  return log_value(middle_part(line, time_column, time_length));
}

void take_speed(CallValues& call, const Text& line) {
  if (!begins_from(line, speed_marker, speed_earliest)) return;
  call.speed = trim_both(log_value(cut_to_tail(line, speed_column, speed_tail, "a speed")));
}

// A caller line: the column where the caller's name ends (0 for a line that
// is no caller line) and the user number, where the line gives one.
struct CallerLine {
  long name_end = 0;
  Text user_number;
};

CallerLine caller_line_of(const Text& line) {
  const long numbered_column = find_text(line, numbered_caller_marker);
  if (numbered_column > 0) {
    if (numbered_column < message_column) return {};
    const long number_column = numbered_column + length_of(numbered_caller_marker);
    return {numbered_column,
            log_value(cut_to_tail(line, number_column, user_number_tail, "a user number"))};
  }
  // Right before the line end byte.
  const long marker_column = length_of(line) - length_of(caller_marker);
  if (marker_column < message_column ||
      middle_part(line, marker_column, length_of(caller_marker)) != caller_marker) {
    return {};
  }
  return {marker_column, {}};
}

// Names as Maximus compares them: letter case aside, at most the 35
// characters a name of the user file holds.
bool same_name(const Text& a, const Text& b) {
  constexpr long longest_name = 35;
  const Text x = upper_case(trim_both(left_part(a, longest_name)));
  return !x.empty() && x == upper_case(trim_both(left_part(b, longest_name)));
}

// The caller line taken as the session's: its name, user number and time.
// false when the caller is excluded, which ends the walk.
bool take_caller_line(LogScan& scan, const Text& line, const CallerLine& caller,
                      const Text& name) {
  LogScanState& state = scan.state;
  scan.call.user_number = caller.user_number;
  state.caller_line_name = name;
  state.log_caller_name = name;
  // A caught-up session's caller is the caller line's: the exclusion list
  // is asked for that name, as it is asked for the last user record's.
  const bool excluded =
      scan.caught_up ? in_exclusion_list(scan.context.files, scan.exclusion_list,
                                         scan.settings.exclusion_count, name)
                     : scan.eligibility.caller_excluded;
  if (excluded) {
    state.caller_excluded = true;
    state.log_caller_name.clear();
    return false;
  }
  state.log_time = log_time_of(line);
  scan.call.logon_time = make_time_text(scan.context, scan.names, state.log_time);
  scan.call.log_logon_time = state.log_time;
  return true;
}

Text caller_name_of(const Text& line, const CallerLine& caller) {
  return log_value(middle_part(line, message_column, caller.name_end - message_column));
}

// false when the caller is excluded, which ends the walk.
bool take_caller(LogScan& scan, const Text& line) {
  const CallerLine caller = caller_line_of(line);
  if (caller.name_end == 0) return true;
  return take_caller_line(scan, line, caller, caller_name_of(line, caller));
}

void take_sign_off(LogScan& scan, const Text& line, long sign_off_column) {
  CallValues& call = scan.call;
  LogScanState& state = scan.state;
  state.sign_off_examined = true;
  call.alias = log_value(middle_part(line, message_column, sign_off_column - message_column));
  if (in_exclusion_list(scan.context.files, scan.exclusion_list, scan.settings.exclusion_count,
                        call.alias)) {
    state.log_caller_name.clear();
    state.alias_excluded = true;
  }
  call.calls =
      log_value(text_up_to(line, find_text(line, calls_marker) + length_of(calls_marker), ", ",
                           calls_marker));
  state.log_time = log_time_of(line);
  // Without ", Len=" the minutes are cut in the same way from column 6.
  call.minutes = log_value(text_up_to(
      line, find_text(line, minutes_marker) + length_of(minutes_marker), ",", minutes_marker));
  call.logoff_time = make_time_text(scan.context, scan.names, state.log_time);
  call.log_logoff_time = state.log_time;
}

// The byte count between " (" and " bytes)"; without " (" from column 2.
float transfer_count(const Text& line) {
  const long from = find_text(line, byte_count_start) + length_of(byte_count_start);
  const long end = find_text(line, byte_count_end);
  if (end < from) unreadable_line(line, "has no \" bytes)\" after \" (\"");
  return to_single(read_number(middle_part(line, from, end - from)));
}

void count_download(LogScan& scan) {
  LogScanState& state = scan.state;
  state.bytes_downloaded =
      to_long_integer(state.bytes_downloaded + static_cast<double>(state.transfer_bytes));
  DailyTotals& totals = scan.variables.totals;
  totals.files_downloaded = to_single(totals.files_downloaded + 1.0);
  scan.call.files_downloaded = to_single(scan.call.files_downloaded + 1.0);
}

// The upload right after a QWK packet is the packet itself.
void count_upload(LogScan& scan) {
  LogScanState& state = scan.state;
  if (state.qwk_upload_pending != 1 && state.lines_since_qwk != 1) {
    state.bytes_uploaded =
        to_long_integer(state.bytes_uploaded + static_cast<double>(state.transfer_bytes));
    DailyTotals& totals = scan.variables.totals;
    totals.files_uploaded = to_single(totals.files_uploaded + 1.0);
    scan.call.files_uploaded = to_single(scan.call.files_uploaded + 1.0);
  }
  state.qwk_upload_pending = 0;
}

void correct_free_download(LogScan& scan) {
  LogScanState& state = scan.state;
  DailyTotals& totals = scan.variables.totals;
  totals.files_downloaded = to_single(totals.files_downloaded - 1.0);
  scan.call.files_downloaded = to_single(scan.call.files_downloaded - 1.0);
  state.bytes_downloaded =
      to_long_integer(state.bytes_downloaded - static_cast<double>(state.transfer_bytes));
  state.reimbursed_bytes = 0;
  state.transfer_taken_off = true;
}

void take_activity(LogScan& scan, const Text& line) {
  LogScanState& state = scan.state;
  if (begins_from(line, message_marker, activity_earliest) ||
      begins_from(line, qwk_message_marker, activity_earliest)) {
    ++scan.call.messages;
  }
  if (begins_from(line, qwk_upload_marker, activity_earliest)) {
    state.qwk_upload_pending = 1;
    state.lines_since_qwk = 0;
  }
  if (begins_from(line, transfer_marker, activity_earliest)) {
    state.transfer_bytes = transfer_count(line);
    state.transfer_taken_off = false;
  }
  // Maximus may write two free download lines for one file (the time and
  // the bytes reimbursed); the transfer is taken off once.
  if (begins_from(line, free_download_marker, activity_earliest) && !state.transfer_taken_off) {
    state.reimbursed_bytes = to_long_integer(state.transfer_bytes);
  }
  const Text kind = middle_part(line, message_column, kind_length);
  if (kind == "DL") count_download(scan);
  if (kind == "UL") count_upload(scan);
  if (state.reimbursed_bytes != 0) correct_free_download(scan);
}

std::int32_t kilobytes(std::int32_t bytes) {
  return static_cast<std::int32_t>(floor_of(bytes / 1024.0));
}

// The rules for a log that several nodes may write, for the session of a
// given node. Only session start lines name their node; the other lines of
// the sessions interleave. A session start of another node is passed over
// (the node is waiting for its next caller) and one of this node ends the
// walk (the node began anew). Of the caller lines, the one that names the
// last user record's caller is this session's; another one goes to a
// session of another node begun within this one, else it is this
// session's caller who did not log on (or one of a node begun before). A
// sign-off line is this session's when it names that caller. An End line
// closes another node's session that signed off, or one begun within this
// one while this session's caller is logged on; else it is this session's
// End. Messages and transfers count from this session's caller line on:
// those of other nodes' callers in the meantime cannot be told apart.
LineAnswer shared_session_start(LogScan& scan, const Text& line, long start_column) {
  LogScanState& state = scan.state;
  const int task = task_of_session_start(
      std::string_view(line).substr(static_cast<size_t>(start_column - 1)));
  if (task == scan.task) return LineAnswer::end_keeping_minutes;
  state.shared_log = true;
  state.other_task = task;
  state.start_is_ours = false;
  ++state.others_waiting;
  return LineAnswer::next_line;
}

LineAnswer shared_caller_line(LogScan& scan, const Text& line, const CallerLine& caller) {
  LogScanState& state = scan.state;
  const Text name = caller_name_of(line, caller);
  if (!state.caller_confirmed && names_record_caller(scan.call, name)) {
    // A caller line before it was another node's.
    if (!state.caller_line_name.empty()) state.shared_log = true;
    state.caller_confirmed = true;
    state.end_line_met = false;
    return take_caller_line(scan, line, caller, name) ? LineAnswer::next_line
                                                      : LineAnswer::end_resetting_minutes;
  }
  if (state.others_waiting > 0) {
    --state.others_waiting;
    state.shared_log = true;
  } else if (state.caller_line_name.empty()) {
    state.caller_line_name = name;
  } else {
    state.shared_log = true;
  }
  return LineAnswer::next_line;
}

void shared_end_line(LogScanState& state) {
  if (state.others_signed_off > 0) {
    --state.others_signed_off;
  } else if (state.caller_confirmed && state.others_waiting > 0) {
    --state.others_waiting;
  } else if (state.caller_confirmed || !state.caller_line_name.empty()) {
    state.end_line_met = true;
  }
}

LineAnswer shared_sign_off(LogScan& scan, const Text& line, long sign_off_column) {
  LogScanState& state = scan.state;
  const Text name = log_value(middle_part(line, message_column, sign_off_column - message_column));
  if (state.caller_confirmed &&
      (same_name(name, state.caller_line_name) || names_record_caller(scan.call, name))) {
    take_sign_off(scan, line, sign_off_column);
    return LineAnswer::end_keeping_minutes;
  }
  state.shared_log = true;
  ++state.others_signed_off;
  return LineAnswer::next_line;
}

LineAnswer examine_shared_log_line(LogScan& scan, const Text& line) {
  LogScanState& state = scan.state;
  const long start_column = find_text(line, session_start_marker);
  if (start_column > 0) return shared_session_start(scan, line, start_column);
  if (state.start_is_ours && !state.caller_confirmed) take_speed(scan.call, line);
  const CallerLine caller = caller_line_of(line);
  if (caller.name_end != 0) return shared_caller_line(scan, line, caller);
  if (begins_from(line, session_end_marker, session_end_earliest)) {
    shared_end_line(state);
    return LineAnswer::next_line;
  }
  const long sign_off_column = find_text(line, sign_off_marker);
  if (sign_off_column >= message_column) return shared_sign_off(scan, line, sign_off_column);
  if (state.caller_confirmed) take_activity(scan, line);
  return LineAnswer::next_line;
}

}  // namespace

LineAnswer examine_log_line(LogScan& scan, const Text& line) {
  // A caught-up session comes from a log that holds no other node's.
  if (scan.task != any_task && !scan.caught_up) return examine_shared_log_line(scan, line);
  take_speed(scan.call, line);
  if (!take_caller(scan, line)) return LineAnswer::end_resetting_minutes;
  if (begins_from(line, session_end_marker, session_end_earliest)) {
    scan.state.end_line_met = true;
    return LineAnswer::end_resetting_minutes;
  }
  const long sign_off_column = find_text(line, sign_off_marker);
  if (sign_off_column >= message_column) {
    take_sign_off(scan, line, sign_off_column);
    return LineAnswer::end_keeping_minutes;
  }
  take_activity(scan, line);
  return LineAnswer::next_line;
}

bool names_record_caller(const CallValues& call, const Text& name) {
  return same_name(name, call.caller_name) || same_name(name, call.record_alias);
}

void record_session(LogScan& scan) {
  Variables& variables = scan.variables;
  DailyTotals& totals = variables.totals;
  CallValues& call = scan.call;
  const LogScanState& state = scan.state;
  variables.last_run_date = run_today(scan.context);
  totals.minutes = to_single(floor_of(totals.minutes + read_number(call.minutes)));
  totals.kilobytes_downloaded =
      to_single(floor_of(totals.kilobytes_downloaded + state.bytes_downloaded / 1024.0));
  totals.kilobytes_uploaded =
      to_single(floor_of(totals.kilobytes_uploaded + state.bytes_uploaded / 1024.0));
  totals.messages = to_single(totals.messages + static_cast<double>(call.messages));
  // The bulletin shows the totals' texts, which the data file gets later.
  set_total_texts(totals);
  remember_listed(variables.listing, scan.session);
  call.kilobytes_downloaded = kilobytes(state.bytes_downloaded);
  call.kilobytes_uploaded = kilobytes(state.bytes_uploaded);
}

}  // namespace kestrin
