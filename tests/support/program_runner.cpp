#include "support/program_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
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

std::vector<std::string> environment_of(const ProgramRun& how) {
  std::vector<std::string> env;
  std::string asan_options;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) {
      asan_options = *e + 13;
    } else if (std::strncmp(*e, "COMSPEC=", 8) != 0 && std::strncmp(*e, "FAKETIME", 8) != 0 &&
               std::strncmp(*e, "LD_PRELOAD=", 11) != 0) {
      env.push_back(*e);  // the run's own clock is the test's to set
    }
  }
  env.insert(env.end(), how.environment.begin(), how.environment.end());
  if (!how.faketime.empty()) {
    env.push_back("LD_PRELOAD=" + std::string(faketime_library));
    // A moment without "@" or a sign freezes the clock there: elapsed times are 0.
    env.push_back("FAKETIME=" + how.faketime);
    // Waiting for the lock must still be able to time out under a frozen clock.
    env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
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

ProgramResult run_program_binary(const ProgramRun& how) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addchdir_np(&actions, how.directory.c_str());
  std::vector<std::string> argv = command_of(how);
  std::vector<std::string> env = environment_of(how);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers(argv).data(), pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ProgramResult result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.transcript.append(buffer, n);
  ::close(out[0]);
  if (spawned != 0) throw std::runtime_error("cannot start the program");
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace kestrin::testing
