// The terminal side of the console on a real pseudo-terminal, each case in a
// child process of its own: the terminal is given back however the program
// ends, and the key prompt reads a fresh key in raw mode.
#include "system/terminal_guard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "system/console.h"

namespace kestrin {
namespace {

const std::string hide = "\x1b[?25l";
const std::string restore = "\x1b[0m\x1b[?25h";

// A pseudo-terminal whose far end becomes standard input and output of a
// child process.
struct Pty {
  int master = -1;
  std::string slave_name;

  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave_name = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  bool ready() const { return !slave_name.empty(); }

  // In the child: the terminal on fds 0 and 1.
  void attach() const {
    const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) _exit(90);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    if (slave > STDOUT_FILENO) close(slave);
    close(master);
  }

  // Everything the child sent, once every copy of the far end is closed.
  std::string drain() const {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return bytes;  // EIO: the far end is closed
      }
    }
  }
};

// The dispositions the guard is tested against: a suite started under nohup
// or as a background job inherits some of these signals ignored or blocked,
// and the guard rightly leaves an ignored signal alone.
void default_fatal_signals() {
  sigset_t fatal;
  sigemptyset(&fatal);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    signal(s, SIG_DFL);
    sigaddset(&fatal, s);
  }
  sigprocmask(SIG_UNBLOCK, &fatal, nullptr);
}

// A terminal the console draws on in colour, whatever the suite was started
// with.
void drawing_terminal() {
  setenv("TERM", "xterm", 1);
  unsetenv("NO_COLOR");
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct EndCase {
  const char* what;
  int signal_number;  // 0: the program exits with status 0
  bool finished;      // finish_console ran before the end
};

TEST(TerminalGuard, TerminalIsRestoredExactlyOnceHoweverTheProgramEnds) {
  const EndCase cases[] = {
      {"SIGINT", SIGINT, false},
      {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},
      {"SIGQUIT", SIGQUIT, false},
      {"exit", 0, false},
      {"finish, then exit", 0, true},
      {"finish, then SIGTERM", SIGTERM, true},
  };
  for (const EndCase& k : cases) {
    SCOPED_TRACE(k.what);
    Pty pty;
    ASSERT_TRUE(pty.ready());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      pty.attach();
      default_fatal_signals();
      drawing_terminal();
      Console c = process_console();
      if (c.live_fd != STDOUT_FILENO) _exit(91);
      hide_cursor(c);
      if (k.finished) finish_console(c);
      if (k.signal_number != 0) raise(k.signal_number);
      exit(0);
    }
    const std::string sent = pty.drain();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (k.signal_number != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
      EXPECT_EQ(WTERMSIG(status), k.signal_number);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    const size_t hidden = sent.find(hide);
    ASSERT_NE(hidden, std::string::npos);
    EXPECT_NE(sent.find(restore, hidden), std::string::npos);
    EXPECT_EQ(count_of(sent, restore), 1);
  }
}

TEST(TerminalGuard, KeyPromptDropsTypedAheadKeysAndRestoresLineMode) {
  Pty pty;
  ASSERT_TRUE(pty.ready());
  int go[2], result[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(result), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pty.attach();
    default_fatal_signals();
    drawing_terminal();
    close(go[1]);
    close(result[0]);
    Console c = process_console();
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(92);
    wait_for_key(c);
    struct termios mode;
    tcgetattr(STDIN_FILENO, &mode);
    const char line_mode = (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO) ? 'L' : 'R';
    if (write(result[1], &line_mode, 1) != 1) _exit(93);
    _exit(0);
  }
  close(go[0]);
  close(result[1]);
  ASSERT_EQ(write(pty.master, "x", 1), 1);  // typed before the prompt
  ASSERT_EQ(write(go[1], "g", 1), 1);
  sleep(1);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the typed-ahead key was taken";
  ASSERT_EQ(write(pty.master, "y", 1), 1);  // no Enter: raw mode takes one key
  char line_mode = '?';
  EXPECT_EQ(read(result[0], &line_mode, 1), 1);
  EXPECT_EQ(line_mode, 'L');
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(go[1]);
  close(result[0]);
}

TEST(TerminalGuard, NoKeyIsAwaitedOffATerminal) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Console c;
  c.key_fd = ends[0];  // not a terminal: nothing is read
  wait_for_key(c);
  ASSERT_EQ(write(ends[1], "k", 1), 1);
  char byte = 0;
  EXPECT_EQ(read(ends[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'k');
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace kestrin
