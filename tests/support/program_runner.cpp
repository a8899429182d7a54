#include "support/program_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <stdexcept>

extern char** environ;

namespace kestrin::testing {

namespace {

// libfaketime as the build found it. It is preloaded directly: the faketime
// wrapper shares its clock through semaphores in /dev/shm, and one left
// behind by a wrapper killed elsewhere makes the next wrapper refuse to start.
const char* const faketime_library = KESTRIN_FAKETIME_LIBRARY;

std::vector<std::string> command_of(const ProgramRun& how) {
  std::vector<std::string> argv;
  argv.push_back(KESTRIN_BINARY);
  argv.insert(argv.end(), how.arguments.begin(), how.arguments.end());
  return argv;
}

// The run's own clock, interpreter, locale and terminal are the test's to set.
bool is_the_tests_to_set(const char* entry) {
  for (const char* prefix : {"COMSPEC=", "FAKETIME", "LD_PRELOAD=", "LANG=", "LC_", "TERM=",
                             "NO_COLOR="}) {
    if (std::strncmp(entry, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

std::vector<std::string> environment_of(const ProgramRun& how) {
  std::vector<std::string> env;
  std::string asan_options;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) {
      asan_options = *e + 13;
    } else if (!is_the_tests_to_set(*e)) {
      env.push_back(*e);
    }
  }
  env.insert(env.end(), how.environment.begin(), how.environment.end());
  if (!how.faketime.empty()) {
    env.push_back("LD_PRELOAD=" + std::string(faketime_library));
    // A moment without "@" or a sign freezes the clock there: elapsed times are 0.
    env.push_back("FAKETIME=" + how.faketime);
    // Waiting for the lock must still be able to time out under a frozen clock.
    env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    // Files keep the times the system gives them: which of two is older must
    // still be told under a frozen clock.
    env.push_back("NO_FAKE_STAT=1");
    // A sanitizer build refuses to start with faketime's library loaded first.
    asan_options += (asan_options.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
  }
  if (!asan_options.empty()) env.push_back("ASAN_OPTIONS=" + asan_options);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Where standard output goes: our end to read, the program's end.
struct Output {
  int read_end = -1;
  int write_end = -1;
};

Output pipe_output() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {ends[0], ends[1]};
}

// Raw, so that the bytes arrive as the program wrote them (no CR added).
Output terminal_output() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  struct termios mode;
  if (slave < 0 || ::tcgetattr(slave, &mode) != 0) throw std::runtime_error("no pseudo-terminal");
  ::cfmakeraw(&mode);
  ::tcsetattr(slave, TCSANOW, &mode);
  return {master, slave};
}

bool is_frame_top(const std::string& line) {
  std::string utf8 = "\u250C";
  for (int i = 0; i < 78; ++i) utf8 += "\u2500";
  utf8 += "\u2510";
  return line == "+" + std::string(78, '-') + "+" || line == utf8;
}

bool is_outcome(const std::string& line) {
  static const std::regex outcome("; exit status [0-9]+$");
  return std::regex_search(line, outcome);
}

// The record is its heading, the lines that scrolled off, then the final
// screen, which begins with the panel's top row, and the outcome line.
void split_record(ProgramResult& result) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf; (lf = result.output.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(result.output.substr(start, lf - start));
  }
  size_t screen = 1;
  while (screen < lines.size() && !is_frame_top(lines[screen])) ++screen;
  if (screen >= lines.size()) {
    result.transcript = result.output;
    return;
  }
  result.heading = lines[0];
  result.scrolled.assign(lines.begin() + 1, lines.begin() + static_cast<long>(screen));
  size_t screen_start = 0;
  for (size_t i = 0; i < screen; ++i) screen_start += lines[i].size() + 1;
  size_t screen_end = result.output.size();
  if (is_outcome(lines.back())) {
    result.outcome = lines.back();
    screen_end -= lines.back().size() + 1;
  }
  result.transcript = result.output.substr(screen_start, screen_end - screen_start);
}

}  // namespace

bool have_faketime() {
  return faketime_library[0] != '\0' && ::access(faketime_library, R_OK) == 0;
}

std::string panel_text(const std::string& transcript, int row) {
  size_t start = 0;
  for (int r = 1; r < row && start != std::string::npos; ++r) {
    start = transcript.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return "";
  std::string text = transcript.substr(start, transcript.find('\n', start) - start);
  text = text.size() > 10 ? text.substr(10, 69) : "";
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

Output log_output(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  return {-1, fd};
}

Output output_of(const ProgramRun& how) {
  if (!how.log_file.empty()) return log_output(how.log_file);
  return how.on_terminal ? terminal_output() : pipe_output();
}

ProgramResult run_program_binary(const ProgramRun& how) {
  Output out = output_of(how);
  std::FILE* error = std::tmpfile();
  if (error == nullptr) throw std::runtime_error("tmpfile failed");
  const bool to_log = !how.log_file.empty();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write_end, 1);
  posix_spawn_file_actions_adddup2(&actions, to_log ? out.write_end : fileno(error), 2);
  if (out.read_end >= 0) posix_spawn_file_actions_addclose(&actions, out.read_end);
  posix_spawn_file_actions_addclose(&actions, out.write_end);
  posix_spawn_file_actions_addchdir_np(&actions, how.directory.c_str());
  std::vector<std::string> argv = command_of(how);
  std::vector<std::string> env = environment_of(how);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers(argv).data(), pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out.write_end);
  ProgramResult result;
  char buffer[4096];
  while (out.read_end >= 0) {
    const ssize_t n = ::read(out.read_end, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a terminal's far end closed reads as EIO
    result.output.append(buffer, n);
  }
  if (out.read_end >= 0) ::close(out.read_end);
  if (spawned != 0) throw std::runtime_error("cannot start the program");
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  std::rewind(error);
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, error)) > 0;) result.error.append(buffer, n);
  std::fclose(error);
  split_record(result);
  return result;
}

}  // namespace kestrin::testing
