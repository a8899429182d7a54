// The log scan on arbitrary log bytes, in a small installation: it returns
// with a caller or ends the run with one of its own three messages, never
// with a crash, a hang or an unhandled error. A caller's values are cut from
// the log, never made up, and hold no control byte; the minutes are 0 unless
// a sign-off line gave them; and the data file reads back as the totals.
//
// Input: one byte of shape, one of the node, then the log bytes. The shape
// byte writes the bytes several times over and adds a tail of lines after
// them, so that sessions and markers land across the read blocks of the
// search and of the walk, and it may mark the caller as excluded. A node
// byte with its top bit set scans for the session of node 0 to 3, as a run
// given -NODE does in a log several nodes share.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "app/run.h"
#include "capture/log_scan.h"
#include "capture/log_scan_state.h"
#include "core/data_file.h"
#include "core/messages.h"
#include "core/traps.h"
#include "files/file_stamp.h"
#include "support/fixtures.h"
#include "support/state_run.h"
#include "support/test_run.h"
#include "text/error.h"

using namespace kestrin;

namespace {

// The test installation, taken through the steps before the log scan once.
struct Board {
  Board() {
    testing::copy_fixture("board", dir);
    if (testing::run_to_date_text(ready) != -1) std::abort();
    close_all(files);
  }

  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  Console console;
  FileTable files;
  Run ready{console, files, [] { return ClockReading{1994, 3, 14, 18, 12, 30, 0}; }, ""};
};

const std::string tail_line = "  14 Mar 18:30:00 MAX  Nothing of the session on this line\r\n";
constexpr size_t tail_unit = 2048;

std::string log_from(const uint8_t* data, size_t size, uint8_t shape) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string log;
  for (int copy = 0; copy <= (shape & 0x07); ++copy) log += bytes;
  const size_t tail = ((shape >> 3) & 0x0F) * tail_unit;
  while (log.size() < bytes.size() + tail) log += tail_line;
  return log;
}

void expect_cut_from(const std::string& log, const Text& value) {
  if (log.find(value) == std::string::npos) std::abort();
}

void expect_no_control_byte(const Text& value) {
  for (const char c : value) {
    if (static_cast<unsigned char>(c) < 32) std::abort();
  }
}

bool near(float stored, float read_back) {
  return stored == read_back || std::fabs(stored - read_back) <= std::fabs(stored) * 1e-6f;
}

// Saved as the listing saves them, the totals read back as they were.
void expect_totals_read_back(const Board& board, Run& run) {
  guarded(run.context, run.names, [&] { save_variables(run.context, run.names, run.variables); });
  Run check = board.ready;
  try {
    guarded(check.context, check.names,
            [&] { load_variables(check.context, check.settings, check.names, check.variables); });
  } catch (const RunEnd&) {
    std::abort();
  }
  const DailyTotals &saved = run.variables.totals, &read = check.variables.totals;
  if (!near(saved.kilobytes_downloaded, read.kilobytes_downloaded) ||
      !near(saved.kilobytes_uploaded, read.kilobytes_uploaded) ||
      !near(saved.files_downloaded, read.files_downloaded) ||
      !near(saved.files_uploaded, read.files_uploaded) || !near(saved.messages, read.messages) ||
      !near(saved.minutes, read.minutes)) {
    std::abort();
  }
}

void expect_values_of_a_caller(const Board& board, Run& run, const LogScan& scan,
                               const std::string& log) {
  const CallValues& call = run.call;
  const Text& caller = scan.state.log_caller_name;
  if (caller.empty()) std::abort();
  for (const Text* value : {&caller, &call.speed, &call.user_number, &call.alias, &call.calls}) {
    expect_cut_from(log, *value);
  }
  if (call.minutes != "0") expect_cut_from(log, call.minutes);
  if (!scan.state.sign_off_examined && call.minutes != "0") std::abort();
  for (const Text* value : {&caller, &call.speed, &call.user_number, &call.alias, &call.calls,
                            &call.minutes, &call.logon_time, &call.logoff_time}) {
    expect_no_control_byte(*value);
  }
  // The daily totals started at 0, so they hold this call alone.
  const DailyTotals& totals = run.variables.totals;
  if (totals.files_downloaded != call.files_downloaded ||
      totals.files_uploaded != call.files_uploaded ||
      totals.messages != static_cast<float>(call.messages) ||
      totals.kilobytes_downloaded != static_cast<float>(call.kilobytes_downloaded) ||
      totals.kilobytes_uploaded != static_cast<float>(call.kilobytes_uploaded)) {
    std::abort();
  }
  expect_totals_read_back(board, run);
}

// One of the scan's own four stops, and only the log's failure fails.
void expect_own_stop(const Console& console, Outcome outcome) {
  const std::string message = testing::status_line(console);
  if (message != msg::log_missing && message != msg::no_session && message != msg::no_caller &&
      message != msg::not_logged_on) {
    std::abort();
  }
  const Outcome expected = message == msg::log_missing ? Outcome::failed : Outcome::nobody_listed;
  if (outcome != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Board board;
  if (size < 2) return 0;
  const uint8_t shape = data[0], node = data[1];
  const std::string log = log_from(data + 2, size - 2, shape);
  board.dir.write("max.log", log);

  Run run = board.ready;
  // The data file as this input's run finds it: the input before may have saved it.
  run.variables.data_file_stamp = stamp_of(disk_of(run.context.files), run.names.data_file_name);
  run.eligibility.caller_excluded = (shape & 0x80) != 0;
  LogScan scan{run.context, run.settings, run.names, run.eligibility, run.variables, run.call};
  if ((node & 0x80) != 0) scan.task = node & 0x03;
  arm(run.context, Trap::format);  // as the date text leaves it
  try {
    testing::scan_as_a_run(run, scan);
    expect_values_of_a_caller(board, run, scan, log);
  } catch (const RunEnd& end) {
    expect_own_stop(board.console, end.outcome);
  } catch (const RunError&) {
    std::abort();
  }
  close_all(board.files);
  return 0;
}
