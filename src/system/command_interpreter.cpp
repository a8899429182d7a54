// Running an outside command line through the command interpreter. The
// child's standard output and error come back through one pipe and go onto
// the console as they arrive, so the screen model knows where the output
// ended whether or not a terminal is attached. The run waits for the
// interpreter, not for what it leaves running: a child started in the
// background may keep the pipe open, and holds neither the run nor the
// lock. The child inherits our
// standard input as it is (no terminal is handed over beyond that) and none
// of our other descriptors: ours are close-on-exec. It leads a process group
// of its own, so that a command that never ends can be ended with everything
// it started, and nothing of ours.
#include "system/command_interpreter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "system/terminal_guard.h"
#include "text/error.h"

extern char** environ;

namespace kestrin {

namespace {

constexpr size_t most_output_kept = 64 * 1024;

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail_to_start(int e, const Text& interpreter) {
  fail(e == ENOMEM || e == EAGAIN ? err::out_of_memory : err::illegal_function_call,
       "start " + interpreter + ": " + std::strerror(e));
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
};

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// posix_spawn reports a failed exec of the interpreter as its own error.
pid_t start_interpreter(const Text& interpreter, const Text& command, int output_fd,
                        const sigset_t& mask) {
  SpawnSetup spawn;
  if (posix_spawn_file_actions_adddup2(&spawn.actions, output_fd, STDOUT_FILENO) != 0 ||
      posix_spawn_file_actions_adddup2(&spawn.actions, output_fd, STDERR_FILENO) != 0 ||
      posix_spawnattr_setflags(&spawn.attributes,
                               POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK) != 0 ||
      posix_spawnattr_setpgroup(&spawn.attributes, 0) != 0 ||
      posix_spawnattr_setsigmask(&spawn.attributes, &mask) != 0) {
    fail_to_start(ENOMEM, interpreter);
  }
  Text name = interpreter;
  Text option = is_posix_shell(interpreter) ? "-c" : "/C";
  Text text = command;
  char* argv[] = {name.data(), option.data(), text.data(), nullptr};
  pid_t child = -1;
  const int e =
      posix_spawnp(&child, name.c_str(), &spawn.actions, &spawn.attributes, argv, environ);
  if (e != 0) fail_to_start(e, interpreter);
  return child;
}

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

// Whether the interpreter has ended (its status taken); a child it leaves
// running may hold the pipe open long after.
bool has_ended(pid_t child, int& status) {
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return true;
    if (done < 0 && errno == EINTR) continue;
    return done < 0;  // nothing left to wait for
  }
}

// Shows what arrives until every writer has closed the pipe, or the
// interpreter has ended and nothing more is there to read, keeping the
// first of it; false when the deadline came first. `ended` tells whether
// the interpreter's status was taken on the way.
bool show_output_until_done(Console& console, int fd, Clock::time_point deadline, pid_t child,
                            int& status, bool& ended, Text& kept) {
  constexpr int look_again_ms = 50;  // how soon an ended interpreter is noticed
  char buffer[4096];
  for (;;) {
    if (Clock::now() >= deadline) return false;
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, std::min(milliseconds_until(deadline) + 1, look_again_ms));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      if (!ended) ended = has_ended(child, status);
      if (ended) return true;
      continue;
    }
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    const std::string_view bytes(buffer, static_cast<size_t>(n));
    put_child_output(console, bytes);
    kept += bytes.substr(0, most_output_kept - std::min(kept.size(), most_output_kept));
  }
}

// SIGCHLD held back while the interpreter runs, so that the wait for its end
// wakes at that end (its output closes a little before it) and still keeps
// the deadline. The interpreter starts with the signal mask we had.
struct ChildEndSignal {
  sigset_t child_end;
  sigset_t previous;
  ChildEndSignal() {
    sigemptyset(&child_end);
    sigaddset(&child_end, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child_end, &previous);
  }
  ~ChildEndSignal() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

// The interpreter's status, or nothing when the deadline came first.
bool wait_until(pid_t child, Clock::time_point deadline, const sigset_t& child_end,
                int& status) {
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return true;
    if (done < 0 && errno != EINTR) return true;  // nothing left to wait for
    if (Clock::now() >= deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    const long long wait_ns = std::clamp<long long>(left.count(), 0, 1'000'000'000);
    const struct timespec limit = {static_cast<time_t>(wait_ns / 1'000'000'000),
                                   static_cast<long>(wait_ns % 1'000'000'000)};
    sigtimedwait(&child_end, nullptr, &limit);
  }
}

void end_group(pid_t group, int& status) {
  kill(-group, SIGKILL);
  while (waitpid(group, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Text interpreter_of(const Text& comspec) { return comspec.empty() ? Text("/bin/sh") : comspec; }

bool is_posix_shell(const Text& interpreter) {
  const size_t slash = interpreter.find_last_of('/');
  const Text name = slash == Text::npos ? interpreter : interpreter.substr(slash + 1);
  return name.size() >= 2 && name.compare(name.size() - 2, 2, "sh") == 0;
}

Text shell_word(const Text& text) {
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("/._-+,:@%", c) != nullptr;
  });
  if (plain) return text;
  Text quoted = "'";
  for (const char c : text) quoted += c == '\'' ? Text("'\\''") : Text(1, c);
  return quoted + "'";
}

CommandEnd run_command_line(Console& console, const Text& comspec, const Text& command,
                            double time_limit) {
  const Text interpreter = interpreter_of(comspec);
  if (!is_posix_shell(interpreter) && command.size() > longest_slash_c_command) {
    fail(err::illegal_function_call, "run \"" + command + "\" through " + interpreter +
                                         ": the command line has " +
                                         std::to_string(command.size()) +
                                         " characters, more than the 124 that \"/C\" takes");
  }
  Pipe output;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) fail_to_start(errno, interpreter);
  output.read_end = ends[0];
  output.write_end = ends[1];
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(time_limit));
  const ChildEndSignal child_end;
  const pid_t child = start_interpreter(interpreter, command, output.write_end, child_end.previous);
  guard_child_group(child);
  // Our copy closed, the pipe ends when the child and whatever it started
  // have closed theirs.
  close(output.write_end);
  output.write_end = -1;
  int status = 0;
  Text kept;
  bool status_taken = false;
  const bool ended = show_output_until_done(console, output.read_end, deadline, child, status,
                                            status_taken, kept) &&
                     (status_taken || wait_until(child, deadline, child_end.child_end, status));
  if (!ended) end_group(child, status);
  release_child_group();
  if (!ended) return {CommandEnd::How::timed_out, 0, kept};
  if (WIFSIGNALED(status)) return {CommandEnd::How::signalled, WTERMSIG(status), kept};
  return {CommandEnd::How::exited, WIFEXITED(status) ? WEXITSTATUS(status) : 0, kept};
}

}  // namespace kestrin
