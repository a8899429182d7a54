// Running an outside command line through the command interpreter. The
// child's standard output and error come back through one pipe and go onto
// the console as they arrive, so the screen model knows where the output
// ended whether or not a terminal is attached. The child inherits our
// standard input as it is (no terminal is handed over beyond that) and none
// of our other descriptors: ours are close-on-exec.
#include "common/command_interpreter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"

extern char** environ;

namespace kestrin {

namespace {

constexpr size_t longest_command = 124;

// sh, bash, dash, zsh... take "-c"; a DOS-style interpreter takes "/C".
bool is_posix_shell(const Text& interpreter) {
  const size_t slash = interpreter.find_last_of('/');
  const Text name = slash == Text::npos ? interpreter : interpreter.substr(slash + 1);
  return name.size() >= 2 && name.compare(name.size() - 2, 2, "sh") == 0;
}

[[noreturn]] void fail_to_start(int error_number) {
  fail(error_number == ENOMEM || error_number == EAGAIN ? err::out_of_memory
                                                        : err::illegal_function_call);
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

// posix_spawn reports a failed exec of the interpreter as its own error.
pid_t start_interpreter(const Text& interpreter, const Text& command, int output_fd) {
  SpawnActions spawn;
  if (posix_spawn_file_actions_adddup2(&spawn.actions, output_fd, STDOUT_FILENO) != 0 ||
      posix_spawn_file_actions_adddup2(&spawn.actions, output_fd, STDERR_FILENO) != 0) {
    fail(err::out_of_memory);
  }
  Text name = interpreter;
  Text option = is_posix_shell(interpreter) ? "-c" : "/C";
  Text text = command;
  char* argv[] = {name.data(), option.data(), text.data(), nullptr};
  pid_t child = -1;
  const int error_number =
      posix_spawnp(&child, name.c_str(), &spawn.actions, nullptr, argv, environ);
  if (error_number != 0) fail_to_start(error_number);
  return child;
}

void show_output_until_closed(Console& console, int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    put_child_output(console, std::string_view(buffer, static_cast<size_t>(n)));
  }
}

void wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void run_command_line(Console& console, const Text& comspec, const Text& command) {
  if (command.size() > longest_command) fail(err::illegal_function_call);
  const Text interpreter = comspec.empty() ? Text("/bin/sh") : comspec;
  Pipe output;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) fail_to_start(errno);
  output.read_end = ends[0];
  output.write_end = ends[1];
  const pid_t child = start_interpreter(interpreter, command, output.write_end);
  // Our copy closed, the pipe ends when the child and whatever it started
  // have closed theirs.
  close(output.write_end);
  output.write_end = -1;
  show_output_until_closed(console, output.read_end);
  wait_for(child);
}

}  // namespace kestrin
