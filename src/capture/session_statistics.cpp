#include "capture/session_statistics.h"

#include <cmath>
#include <limits>

#include "capture/date_time_text.h"
#include "capture/exclusion_list.h"
#include "common/error.h"
#include "common/number.h"
#include "core/data_file.h"

namespace kestrin {

namespace {

// The markers, each tested at its first occurrence in the line.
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

constexpr long message_column = 24;  // the message text starts here
constexpr long time_column = 10;
constexpr long time_length = 8;

bool begins_from(const Text& line, const Text& marker, long column) {
  return find_text(line, marker) >= column;
}

// A value stored in a 32-bit integer; one that does not fit is a failure,
// not a value made up.
std::int32_t to_long_integer(double x) {
  const long n = to_integer(x);
  if (std::isnan(x) || n < std::numeric_limits<std::int32_t>::min() ||
      n > std::numeric_limits<std::int32_t>::max()) {
    fail(err::illegal_function_call);
  }
  return static_cast<std::int32_t>(n);
}

// The text from column `from` up to, not including, the first `stop` found
// from there; a failure when there is none.
Text text_up_to(const Text& line, long from, const Text& stop) {
  const Text rest = middle_part(line, from);
  const long at = find_text(rest, stop);
  if (at == 0) fail(err::illegal_function_call);
  return left_part(rest, at - 1);
}

void take_speed(Run& run, const Text& line) {
  if (!begins_from(line, speed_marker, 23)) return;
  run.call.spd = trim_both(middle_part(line, 34, length_of(line) - 38));
}

// Column where the caller's name ends, 0 for a line that is no caller line.
// The user number, where the line gives one, goes to [USR.
long caller_name_end(Run& run, const Text& line) {
  const long length = length_of(line);
  const long y = find_text(line, numbered_caller_marker);
  if (y > 0) {
    if (y < message_column) return 0;
    run.call.usr = middle_part(line, y + 13, length - y - 14);
    return y;
  }
  const long z = length - length_of(caller_marker);  // right before the line end byte
  if (z < message_column || middle_part(line, z, length_of(caller_marker)) != caller_marker) {
    return 0;
  }
  run.call.usr.clear();
  return z;
}

// false when the caller is excluded, which ends the walk.
bool take_caller(Run& run, const Text& line) {
  const long y = caller_name_end(run, line);
  if (y == 0) return true;
  run.log_caller_name = middle_part(line, message_column, y - message_column);
  if (run.caller_excluded) {
    run.log_caller_name.clear();
    return false;
  }
  run.log_time = middle_part(line, time_column, time_length);
  run.call.lon = make_time_text(run, run.log_time);
  return true;
}

void take_sign_off(Run& run, FileId exclusion_list, const Text& line, long w) {
  run.call.als = middle_part(line, message_column, w - message_column);
  if (in_exclusion_list(run, exclusion_list, run.call.als)) run.log_caller_name.clear();
  run.call.cal = text_up_to(line, find_text(line, calls_marker) + length_of(calls_marker), ", ");
  run.log_time = middle_part(line, time_column, time_length);
  // Without ", Len=" the minutes are cut in the same way from column 6.
  run.call.mns = text_up_to(line, find_text(line, minutes_marker) + length_of(minutes_marker), ",");
  run.call.lof = make_time_text(run, run.log_time);
}

float transfer_count(const Text& line) {
  const long s = find_text(line, " (") + 2;
  const long t = find_text(line, " bytes)");
  return to_single(read_number(middle_part(line, s, t - s)));
}

void count_download(Run& run) {
  run.call.dlo = to_long_integer(run.call.dlo + static_cast<double>(run.transfer_bytes));
  run.totals.fdl = to_single(run.totals.fdl + 1.0);
  run.call.fld = to_single(run.call.fld + 1.0);
}

// The upload right after a QWK packet is the packet itself.
void count_upload(Run& run) {
  if (run.qwk_upload_pending != 1 && run.lines_since_qwk != 1) {
    run.call.ulo = to_long_integer(run.call.ulo + static_cast<double>(run.transfer_bytes));
    run.totals.ful = to_single(run.totals.ful + 1.0);
    run.call.flu = to_single(run.call.flu + 1.0);
  }
  run.qwk_upload_pending = 0;
}

void correct_free_download(Run& run) {
  run.totals.fdl = to_single(run.totals.fdl - 1.0);
  run.call.fld = to_single(run.call.fld - 1.0);
  run.call.dlo = to_long_integer(run.call.dlo - static_cast<double>(run.transfer_bytes));
  run.reimbursed_bytes = 0;
}

void take_activity(Run& run, const Text& line) {
  if (begins_from(line, message_marker, 21) || begins_from(line, qwk_message_marker, 21)) {
    ++run.call.mss;
  }
  if (begins_from(line, qwk_upload_marker, 21)) {
    run.qwk_upload_pending = 1;
    run.lines_since_qwk = 0;
  }
  if (begins_from(line, transfer_marker, 21)) run.transfer_bytes = transfer_count(line);
  if (begins_from(line, free_download_marker, 21)) {
    run.reimbursed_bytes = to_long_integer(run.transfer_bytes);
  }
  const Text kind = middle_part(line, message_column, 2);
  if (kind == "DL") count_download(run);
  if (kind == "UL") count_upload(run);
  if (run.reimbursed_bytes != 0) correct_free_download(run);
}

std::int32_t kilobytes(std::int32_t bytes) {
  return static_cast<std::int32_t>(floor_of(bytes / 1024.0));
}

}  // namespace

LineAnswer examine_log_line(Run& run, FileId exclusion_list, const Text& line) {
  take_speed(run, line);
  if (!take_caller(run, line)) return LineAnswer::end_resetting_minutes;
  if (begins_from(line, session_end_marker, 16)) return LineAnswer::end_resetting_minutes;
  const long w = find_text(line, sign_off_marker);
  if (w >= message_column) {
    take_sign_off(run, exclusion_list, line, w);
    return LineAnswer::end_keeping_minutes;
  }
  take_activity(run, line);
  return LineAnswer::next_line;
}

void record_session(Run& run) {
  DailyTotals& totals = run.totals;
  run.last_run_date = today_text(run.clock);
  totals.ton = to_single(floor_of(totals.ton + read_number(run.call.mns)));
  totals.tdl = to_single(floor_of(totals.tdl + run.call.dlo / 1024.0));
  totals.tul = to_single(floor_of(totals.tul + run.call.ulo / 1024.0));
  totals.tms = to_single(totals.tms + static_cast<double>(run.call.mss));
  save_variables(run);
  run.call.dlo = kilobytes(run.call.dlo);
  run.call.ulo = kilobytes(run.call.ulo);
}

}  // namespace kestrin
