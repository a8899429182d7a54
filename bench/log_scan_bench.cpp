// How long the log scan takes on a small log and on logs of 1 GiB, side by
// side with `grep -c` on the same files. Run by hand:
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKESTRIN_BENCH=ON
//   cmake --build build-bench --target log_scan_bench && build-bench/log_scan_bench
// The logs are generated once into /tmp/kestrin-bench (about 2 GiB) and
// reused by later runs; the scan runs there as in an installation.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/run.h"
#include "capture/log_scan.h"
#include "core/traps.h"
#include "files/files.h"
#include "system/console.h"

namespace kestrin {
namespace {

const std::string bench_dir = "/tmp/kestrin-bench";
constexpr long long gib = 1024LL * 1024 * 1024;

std::string crlf(const std::string& line) { return line + "\r\n"; }

const std::string session_start = crlf("+ 14 Mar 17:58:03 MAX  Begin, v3.03 (task=1)");
// A session's lines after its start line, ending with the empty line.
const std::string session_body =
    crlf(": 14 Mar 17:58:03 MAX  Caller at 14400 bps") +
    crlf("+ 14 Mar 17:58:15 MAX  Sample Caller calling (U#=23)") +
    crlf(": 14 Mar 17:58:20 MAX  Msg.area 1 (General)") +
    crlf("# 14 Mar 18:01:09 MAX  Msg to Sysop, area 1, #412") +
    crlf(": 14 Mar 18:05:10 MAX  File area 3 (Utilities)") +
    crlf("+ 14 Mar 18:06:55 MAX  CPS: 1388 (162304 bytes)  Efficiency: 96%") +
    crlf("= 14 Mar 18:06:55 MAX  DL-Z C:\\MAX\\FILE\\UTIL\\LIST92.ZIP") +
    crlf("= 14 Mar 18:11:09 MAX  Free DL: reimbursed 94 Kb") +
    crlf("! 14 Mar 18:12:00 MAX  Time limit") +
    crlf("+ 14 Mar 18:12:20 MAX  Sample Caller off-line. Calls=57, Len=14, Today=14") +
    crlf(": 14 Mar 18:12:21 MAX  End, v3.03 (0)") + crlf("");
const std::string session = session_start + session_body;
const std::string filler_line = crlf("! 14 Mar 18:12:00 MAX  Time limit");

long long size_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Writes `chunk` over and over up to about `size` bytes, then `tail`; kept
// when a file of that exact make is there already.
std::string make_log(const std::string& name, const std::string& chunk, long long size,
                     const std::string& tail) {
  const std::string path = bench_dir + "/" + name;
  const long long repeats = std::max(
      0LL, (size - static_cast<long long>(tail.size())) / static_cast<long long>(chunk.size()));
  const long long expected =
      repeats * static_cast<long long>(chunk.size()) + static_cast<long long>(tail.size());
  if (size_of(path) == expected) return path;
  std::string block;
  while (block.size() < (1 << 20)) block += chunk;
  const long long per_block = static_cast<long long>(block.size() / chunk.size());
  block.resize(static_cast<size_t>(per_block) * chunk.size());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  long long left = repeats;
  for (; left >= per_block; left -= per_block) out.write(block.data(), block.size());
  for (; left > 0; --left) out << chunk;
  out << tail;
  return path;
}

void write_installation_files() {
  std::ofstream format(bench_dir + "/bench.for", std::ios::binary);
  format << "%2:%3:%4\r\nam\r\npm\r\n";
  for (int month = 1; month <= 12; ++month) format << "%1.%2.%4\r\n";
}

struct Logs {
  std::string small, session_near_end, no_session;
};

const Logs& logs() {
  static const Logs made = [] {
    std::filesystem::create_directories(bench_dir);
    write_installation_files();
    Logs l;
    l.small = make_log("small.log", filler_line, 1024, session);
    l.session_near_end = make_log("session_near_end.log", session, gib, session);
    l.no_session = make_log("no_session.log", session_body, gib, "");
    return l;
  }();
  return made;
}

// One scan as the run sequence makes it, in the bench directory.
void scan_once(const std::string& log) {
  Console console;
  FileTable files;
  Run run{console, files, [] { return ClockReading{1994, 3, 14, 18, 30, 0, 0}; }, ""};
  run.names.log_file_name = log;
  run.names.format_file_name = "bench.for";
  run.variables.last_run_date = "03-14-1994";
  run.names.screen_file_name = "bench.scr";
  LogScan scan{run.context, run.settings, run.names, run.eligibility, run.variables, run.call};
  arm(run.context, Trap::format);
  try {
    guarded(run.context, run.names, [&] { scan_log(scan); });
  } catch (const RunEnd&) {
    // The log without a session ends the run, as it should.
  }
  benchmark::DoNotOptimize(run.call.messages);
}

void count_with_grep(const std::string& log) {
  const std::string command = "grep -c ' MAX  Begin, ' '" + log + "' > /dev/null";
  const int status = std::system(command.c_str());
  benchmark::DoNotOptimize(status);
}

void report(benchmark::State& state, const std::string& log) {
  state.SetBytesProcessed(state.iterations() * size_of(log));
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_Scan(benchmark::State& state, const std::string Logs::*which) {
  const std::string& log = logs().*which;
  std::filesystem::current_path(bench_dir);
  for (auto _ : state) scan_once(log);
  report(state, log);
}

void BM_Grep(benchmark::State& state, const std::string Logs::*which) {
  const std::string& log = logs().*which;
  for (auto _ : state) count_with_grep(log);
  report(state, log);
}

BENCHMARK_CAPTURE(BM_Scan, small_1KiB, &Logs::small)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Scan, session_near_end_1GiB, &Logs::session_near_end)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Scan, no_session_1GiB, &Logs::no_session)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Grep, small_1KiB, &Logs::small)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Grep, no_session_1GiB, &Logs::no_session)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kestrin

BENCHMARK_MAIN();
