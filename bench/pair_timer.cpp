// Times two commands in pairs, for bench/run.sh: each pair runs both, one
// right after the other (which one first alternates), so that a machine
// that grows busier or quieter slows both alike and their ratio holds.
//
//   pair_timer PAIRS WARMUP DIR_A PREPARE_A COMMAND_A DIR_B PREPARE_B COMMAND_B
//
// Each command runs in its DIR with its output thrown away, after its
// PREPARE (run there by /bin/sh -c, not timed). A command is split at blanks and started
// without a shell, and timed from its start to its end. Prints one line:
//   median_a_seconds median_b_seconds median_of_ratios peak_a_kib peak_b_kib
// (the peak is the largest resident set of the command's own process).
// WARMUP pairs run first and are not counted. A command whose exit status
// differs from that of its first run stops it with status 1 (bench/run.sh
// checks beforehand that each case ends as it should).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string directory;
  std::string prepare;
  std::vector<std::string> words;
  std::vector<double> seconds;
  long peak_kib = 0;
  int status = -1;  // of the first run
};

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void prepare(const Command& command) {
  if (chdir(command.directory.c_str()) != 0) {
    std::fprintf(stderr, "pair_timer: no directory %s\n", command.directory.c_str());
    std::exit(1);
  }
  if (command.prepare.empty()) return;
  if (std::system(command.prepare.c_str()) != 0) {
    std::fprintf(stderr, "pair_timer: failed: %s\n", command.prepare.c_str());
    std::exit(1);
  }
}

// Runs the command once; its seconds.
double run(Command& command) {
  std::vector<char*> argv;
  for (std::string& word : command.words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const double start = now();
  pid_t child = -1;
  const int e = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) {
    std::fprintf(stderr, "pair_timer: cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) std::exit(1);
  const double seconds = now() - start;
  if (command.status < 0) command.status = status;
  if (status != command.status) {
    std::fprintf(stderr, "pair_timer: %s ended with status %d, first with %d\n", argv[0], status,
                 command.status);
    std::exit(1);
  }
  command.peak_kib = std::max(command.peak_kib, usage.ru_maxrss);
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: pair_timer PAIRS WARMUP DIR_A PREPARE_A COMMAND_A"
                         " DIR_B PREPARE_B COMMAND_B\n");
    return 2;
  }
  const int pairs = std::atoi(argv[1]);
  const int warmup = std::atoi(argv[2]);
  Command a;
  a.directory = argv[3];
  a.prepare = argv[4];
  a.words = words_of(argv[5]);
  Command b;
  b.directory = argv[6];
  b.prepare = argv[7];
  b.words = words_of(argv[8]);
  if (pairs < 1 || warmup < 0 || a.words.empty() || b.words.empty()) {
    std::fprintf(stderr, "pair_timer: bad PAIRS, WARMUP or COMMAND\n");
    return 2;
  }
  std::vector<double> ratios;
  for (int i = 0; i < warmup + pairs; ++i) {
    Command& first = i % 2 == 0 ? a : b;
    Command& second = i % 2 == 0 ? b : a;
    prepare(first);
    const double first_seconds = run(first);
    prepare(second);
    const double second_seconds = run(second);
    if (i < warmup) continue;
    first.seconds.push_back(first_seconds);
    second.seconds.push_back(second_seconds);
    ratios.push_back(a.seconds.back() / b.seconds.back());
  }
  std::printf("%.9f %.9f %.6f %ld %ld\n", median(a.seconds), median(b.seconds), median(ratios),
              a.peak_kib, b.peak_kib);
  return 0;
}
