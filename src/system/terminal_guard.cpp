#include "system/terminal_guard.h"

#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kestrin {

namespace {

// Read from signal handlers, so plain values set before they are needed.
volatile sig_atomic_t guarded_fd = -1;
volatile sig_atomic_t raw_fd = -1;
volatile sig_atomic_t child_group = 0;
struct termios line_mode;
char restore_bytes[32];
size_t restore_length = 0;

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Only async-signal-safe calls: this also runs inside a signal handler.
void restore_now() {
  if (raw_fd >= 0) {
    tcsetattr(raw_fd, TCSANOW, &line_mode);
    raw_fd = -1;
  }
  const int fd = guarded_fd;
  if (fd < 0) return;
  guarded_fd = -1;
  size_t done = 0;
  while (done < restore_length) {
    const ssize_t n = write(fd, restore_bytes + done, restore_length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
}

extern "C" void restore_and_die(int signal_number) {
  const int saved_errno = errno;
  restore_now();
  if (child_group > 0) kill(-static_cast<pid_t>(child_group), signal_number);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  errno = saved_errno;
  // Delivered with the default action as soon as the handler returns.
  raise(signal_number);
}

extern "C" void restore_at_exit() { restore_now(); }

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(restore_at_exit);
  for (int s : fatal_signals) {
    struct sigaction current {};
    sigaction(s, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;  // nohup and the like keep their choice
    struct sigaction handler {};
    handler.sa_handler = restore_and_die;
    sigemptyset(&handler.sa_mask);
    for (int other : fatal_signals) sigaddset(&handler.sa_mask, other);
    sigaction(s, &handler, nullptr);
  }
}

void pause_briefly() {
  struct timespec pause = {0, 300'000'000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace

void guard_terminal(int fd, std::string_view restore) {
  install_handlers();
  guarded_fd = -1;  // the handlers leave the bytes alone while they change
  restore_length = restore.copy(restore_bytes, sizeof restore_bytes);
  guarded_fd = fd;
}

void release_terminal(int fd) {
  if (guarded_fd == fd) guarded_fd = -1;
}

void guard_child_group(pid_t group) {
  install_handlers();
  child_group = group;
}

void release_child_group() { child_group = 0; }

void read_one_key(int fd) {
  struct termios mode;
  if (fd < 0 || tcgetattr(fd, &mode) != 0) return;
  pause_briefly();
  tcflush(fd, TCIFLUSH);
  line_mode = mode;
  mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  raw_fd = fd;
  if (tcsetattr(fd, TCSANOW, &mode) != 0) {
    raw_fd = -1;
    return;
  }
  // A function key arrives as several bytes at once; one read takes them all.
  char key[16];
  while (read(fd, key, sizeof key) < 0 && errno == EINTR) {
  }
  tcsetattr(fd, TCSANOW, &line_mode);
  raw_fd = -1;
}

}  // namespace kestrin
