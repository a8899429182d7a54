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

const char* const faketime_path = "/usr/bin/faketime";

std::vector<std::string> command_of(const ProgramRun& how) {
  std::vector<std::string> argv;
  if (!how.faketime.empty()) {
    // -f freezes the clock at the given moment, so elapsed times are 0.
    argv.push_back(faketime_path);
    argv.push_back("-f");
    argv.push_back(how.faketime);
  }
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
    } else if (std::strncmp(*e, "COMSPEC=", 8) != 0) {
      env.push_back(*e);
    }
  }
  env.insert(env.end(), how.environment.begin(), how.environment.end());
  if (!how.faketime.empty()) {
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

bool have_faketime() { return ::access(faketime_path, X_OK) == 0; }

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
