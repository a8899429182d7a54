/*
 * Forks a child that takes a whole run in its own directory and sends its last status line back
 * through a pipe. start_run gives the parent the pid and the pipe's read end, and wait_for_end
 * collects the exit status and the sentence. A child that stopped itself needs its SIGCONT before
 * wait_for_end, which waits for an exit and not for a stop.
 */
#include "support/run_in_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "app/run.h"
#include "app/run_sequence.h"
#include "files/files.h"
#include "support/state_run.h"
#include "system/console.h"

namespace kestrin::testing {

namespace {

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

FaultHook stop_once_at(const std::string& path_end) {
  // Shared, so that copies of the returned function see one flag: the run stops at its first match
  // and not again after SIGCONT.
  auto stopped = std::make_shared<bool>(false);
  return [=](FileOp, const std::string& path) {
    if (!*stopped && ends_with(path, path_end)) {
      *stopped = true;
      ::raise(SIGSTOP);
    }
    return 0;
  };
}

// The child's whole life: the run as main takes it, its sentence written to
// the pipe, its exit status the run's.
[[noreturn]] void run_child(const ChildRun& how, int sentence) {
  if (::chdir(how.directory.c_str()) != 0) ::_exit(99);
  Console console;
  FileTable files;
  keep_listings(files);
  const ClockReading now = how.now;
  Run run(
      console, files, [now] { return now; }, "");
  run.lock_wait_seconds = how.lock_wait_seconds;
  if (!how.stops_at.empty()) files.fault = stop_once_at(how.stops_at);
  const int status = run_program(run, how.arguments);
  const std::string line = status_line(console);
  const ssize_t written = ::write(sentence, line.data(), line.size());
  static_cast<void>(written);
  ::_exit(status);
}

}  // namespace

StartedRun start_run(const ChildRun& how) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    run_child(how, ends[1]);
  }
  ::close(ends[1]);
  if (child < 0) ::close(ends[0]);
  return {child, child < 0 ? -1 : ends[0]};
}

bool wait_until_stopped(const StartedRun& run) {
  int status = 0;
  return ::waitpid(run.pid, &status, WUNTRACED) == run.pid && WIFSTOPPED(status);
}

EndedRun wait_for_end(StartedRun& run) {
  EndedRun ended;
  int status = 0;
  // waitpid would take a pid of -1 as any child, so a run that never started is skipped. Waiting
  // before reading cannot leave the child blocked on a full pipe, as its sentence is at most 69
  // bytes.
  if (run.pid > 0 && ::waitpid(run.pid, &status, 0) == run.pid && WIFEXITED(status)) {
    ended.status = WEXITSTATUS(status);
  }
  char bytes[256];
  for (ssize_t n; run.sentence >= 0 && (n = ::read(run.sentence, bytes, sizeof bytes)) > 0;) {
    ended.sentence.append(bytes, static_cast<size_t>(n));
  }
  if (run.sentence >= 0) ::close(run.sentence);
  // Forgets the pid and the descriptor, so that a second wait reports -1 and closes nothing twice.
  run = {};
  return ended;
}

}  // namespace kestrin::testing
