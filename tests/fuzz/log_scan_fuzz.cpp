// The log scan on arbitrary log bytes, in a small installation: it returns
// with a caller or ends the run with one of its own three messages, never
// with a crash, a hang or an unhandled error. A caller's values are cut from
// the log, never made up, and the data file reads back as the totals.
//
// Input: one byte of shape, then the log bytes. The shape byte writes the
// bytes several times over and adds a tail of lines after them, so that
// sessions and markers land across the read blocks of the search and of the
// walk, and it may mark the caller as excluded.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "capture/log_scan.h"
#include "common/error.h"
#include "core/data_file.h"
#include "core/messages.h"
#include "core/traps.h"
#include "support/fixtures.h"
#include "support/state_run.h"
#include "support/test_run.h"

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

bool near(float stored, float read_back) {
  return stored == read_back || std::fabs(stored - read_back) <= std::fabs(stored) * 1e-6f;
}

void expect_totals_read_back(const Board& board, const Run& run) {
  Run check = board.ready;
  try {
    guarded(check, [&] { load_variables(check); });
  } catch (const RunEnd&) {
    std::abort();
  }
  const DailyTotals &saved = run.totals, &read = check.totals;
  if (!near(saved.tdl, read.tdl) || !near(saved.tul, read.tul) || !near(saved.fdl, read.fdl) ||
      !near(saved.ful, read.ful) || !near(saved.tms, read.tms) || !near(saved.ton, read.ton)) {
    std::abort();
  }
}

void expect_values_of_a_caller(const Board& board, const Run& run, const std::string& log) {
  const CallValues& call = run.call;
  if (run.log_caller_name.empty()) std::abort();
  for (const Text* value : {&run.log_caller_name, &call.spd, &call.usr, &call.als, &call.cal}) {
    expect_cut_from(log, *value);
  }
  if (call.mns != "0") expect_cut_from(log, call.mns);
  // The daily totals started at 0, so they hold this call alone.
  if (run.totals.fdl != call.fld || run.totals.ful != call.flu ||
      run.totals.tms != static_cast<float>(call.mss) ||
      run.totals.tdl != static_cast<float>(call.dlo) ||
      run.totals.tul != static_cast<float>(call.ulo)) {
    std::abort();
  }
  expect_totals_read_back(board, run);
}

void expect_own_stop(const Console& console, int status) {
  const std::string message = testing::status_line(console);
  if (message != msg::log_missing && message != msg::no_session && message != msg::no_caller) {
    std::abort();
  }
  if (status != exit_status_of(message)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Board board;
  if (size == 0) return 0;
  const uint8_t shape = data[0];
  const std::string log = log_from(data + 1, size - 1, shape);
  board.dir.write("max.log", log);

  Run run = board.ready;
  run.caller_excluded = (shape & 0x80) != 0;
  arm(run, Trap::format);  // as the date text leaves it
  try {
    guarded(run, [&] { scan_log(run); });
    expect_values_of_a_caller(board, run, log);
  } catch (const RunEnd& end) {
    expect_own_stop(board.console, end.status);
  } catch (const RunError&) {
    std::abort();
  }
  close_all(board.files);
  return 0;
}
