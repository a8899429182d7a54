/*
 * Forks a child that runs the setup and the check, sends the report through a pipe and leaves by
 * _exit; the parent collects the text first and the wait status after it.
 */
#include "support/child_check.h"

#include <sys/wait.h>
#include <unistd.h>

namespace kestrin::testing {

namespace {

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An error ends the writing quietly, and the parent then gets a shortened report.
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

ChildCheck run_check_in_child(const std::function<void()>& setup,
                              const std::function<std::string()>& check) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(channel[0]);
    // Outside the try: only what the check throws becomes a report.
    setup();
    std::string report;
    try {
      report = check();
    } catch (...) {
      report = "the check threw";
    }
    write_all(channel[1], report);
    ::_exit(0);
  }
  ::close(channel[1]);
  ChildCheck result;
  result.started = true;
  char piece[256];
  // Reads until end of file, which comes only once every write end is closed, the parent's own
  // included. Reading before waitpid matters: a child with a report larger than the pipe holds
  // would block while the parent waited for it.
  for (ssize_t n; (n = ::read(channel[0], piece, sizeof piece)) > 0;) {
    result.report.append(piece, static_cast<size_t>(n));
  }
  ::close(channel[0]);
  ::waitpid(child, &result.status, 0);
  return result;
}

}  // namespace kestrin::testing
