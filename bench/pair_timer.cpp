// Times two commands in pairs, for bench/run.sh: each pair runs both, one
// right after the other (which one first alternates), so that a machine
// that grows busier or quieter slows both alike and their ratio holds.
//
//   pair_timer PAIRS WARMUP RESTORE GROWS DIR_A BASE_A COMMAND_A DIR_B BASE_B COMMAND_B
//
// Both commands are started the same way: split at blanks, posix_spawnp'd
// without a shell in their DIR, output thrown away, timed from just before
// the spawn to the end of the wait.
//
// Before each run of either command (not timed) the same code puts back
// each name of RESTORE (blank-separated, "-" for none) from the command's
// BASE directory into its DIR: the old file is unlinked, BASE's bytes are
// written to a new file of BASE's mode, the file is synced and, once all are
// back, DIR is synced, so the run starts from a state already on the disk
// and pays for none of the restore's writeback. BASE "-" restores nothing.
// After each run (not timed) a command with a BASE must have left GROWS
// ("-" for no such check) larger in DIR than it is in BASE, so every timed
// run really added to it; and every run must end with the exit status of
// its command's first run. Either failure stops it with status 1.
//
// WARMUP pairs run first and are not counted. The PAIRS counted pairs are cut
// into 5 groups of consecutive pairs; a group's ratio is the median of its
// pairs' ratios (a's time / b's time). Prints one line:
//   median_a_s median_b_s group_min group_median group_max peak_a_kib peak_b_kib
//   timer_kib
// The medians are over all counted runs of each command. A peak is the
// largest ru_maxrss that wait4 reported for the command: its own process or
// any it waited for, such as the compiler's shell. Linux starts a spawned
// process's peak at the resident set of the process that spawned it, so a
// peak at the timer's own (timer_kib, the VmHWM of its memory, which a
// spawned command shares until it execs) may be the timer's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int groups = 5;

struct Command {
  std::string directory;
  std::string base;  // empty: nothing restored
  std::vector<std::string> words;
  std::vector<double> seconds;
  long peak_kib = 0;
  int status = -1;  // of the first run
};

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    const size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "pair_timer: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Small, and no iostreams: a spawned command starts with the resident set of
// the timer as its peak, so the timer keeps its own small.
char buffer[65536];

void copy_file(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail(from);
  struct stat st {};
  if (::fstat(in, &st) != 0) fail(from);
  if (::unlink(to.c_str()) != 0 && errno != ENOENT) fail(to);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) fail(to);
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) fail(from);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) fail(to);
      done += w;
    }
  }
  if (::fsync(out) != 0 || ::close(out) != 0) fail(to);
  ::close(in);
}

void sync_directory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) fail(directory);
  ::close(fd);
}

void restore(const Command& command, const std::vector<std::string>& names) {
  if (command.base.empty() || names.empty()) return;
  for (const std::string& name : names) {
    copy_file(command.base + "/" + name, command.directory + "/" + name);
  }
  sync_directory(command.directory);
}

off_t size_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) fail(path);
  return st.st_size;
}

// Runs the command once; its seconds.
double run(Command& command, const std::string& grows) {
  if (::chdir(command.directory.c_str()) != 0) fail(command.directory);
  std::vector<char*> argv;
  for (std::string& word : command.words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const double start = now();
  const int e = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  if (e != 0) {
    errno = e;
    fail(std::string("cannot start ") + argv[0]);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) fail("wait4");
  const double seconds = now() - start;
  posix_spawn_file_actions_destroy(&actions);
  if (command.status < 0) command.status = status;
  if (status != command.status) {
    std::fprintf(stderr, "pair_timer: %s in %s ended with status %d, its first run with %d\n",
                 argv[0], command.directory.c_str(), status, command.status);
    std::exit(1);
  }
  if (!command.base.empty() && !grows.empty() &&
      size_of(command.directory + "/" + grows) <= size_of(command.base + "/" + grows)) {
    std::fprintf(stderr, "pair_timer: %s in %s left %s no larger than it was\n", argv[0],
                 command.directory.c_str(), grows.c_str());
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

// The high-water mark of the timer's memory; its ru_maxrss would be that of
// the shell that started it.
long own_peak_kib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

std::string or_empty(const char* text) { return std::string(text) == "-" ? "" : text; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 11) {
    std::fprintf(stderr, "usage: pair_timer PAIRS WARMUP RESTORE GROWS DIR_A BASE_A COMMAND_A"
                         " DIR_B BASE_B COMMAND_B\n");
    return 2;
  }
  const int pairs = std::atoi(argv[1]);
  const int warmup = std::atoi(argv[2]);
  const std::vector<std::string> names = words_of(or_empty(argv[3]));
  const std::string grows = or_empty(argv[4]);
  Command a;
  a.directory = argv[5];
  a.base = or_empty(argv[6]);
  a.words = words_of(argv[7]);
  Command b;
  b.directory = argv[8];
  b.base = or_empty(argv[9]);
  b.words = words_of(argv[10]);
  if (pairs < groups || warmup < 0 || a.words.empty() || b.words.empty()) {
    std::fprintf(stderr, "pair_timer: PAIRS below %d, or a bad WARMUP or COMMAND\n", groups);
    return 2;
  }
  std::vector<double> ratios;
  for (int i = 0; i < warmup + pairs; ++i) {
    Command& first = i % 2 == 0 ? a : b;
    Command& second = i % 2 == 0 ? b : a;
    restore(first, names);
    const double first_seconds = run(first, grows);
    restore(second, names);
    const double second_seconds = run(second, grows);
    if (i < warmup) continue;
    first.seconds.push_back(first_seconds);
    second.seconds.push_back(second_seconds);
    ratios.push_back(a.seconds.back() / b.seconds.back());
  }
  std::vector<double> group_ratios;
  for (int g = 0; g < groups; ++g) {
    const auto from = ratios.begin() + pairs * g / groups;
    const auto to = ratios.begin() + pairs * (g + 1) / groups;
    group_ratios.push_back(median(std::vector<double>(from, to)));
  }
  std::sort(group_ratios.begin(), group_ratios.end());
  std::printf("%.9f %.9f %.6f %.6f %.6f %ld %ld %ld\n", median(a.seconds), median(b.seconds),
              group_ratios.front(), median(group_ratios), group_ratios.back(), a.peak_kib,
              b.peak_kib, own_peak_kib());
  return 0;
}
