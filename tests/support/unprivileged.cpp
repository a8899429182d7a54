#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrin::testing {

namespace {

constexpr int could_not_drop = 99;
constexpr unsigned nobody = 65534;

bool drop_root() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

UnprivilegedResult run_unprivileged(const std::function<std::string()>& check) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(channel[0]);
    if (!drop_root()) ::_exit(could_not_drop);
    std::string failure;
    try {
      failure = check();
    } catch (...) {
      failure = "the check threw";
    }
    write_all(channel[1], failure);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string failure;
  char piece[256];
  for (ssize_t n; (n = ::read(channel[0], piece, sizeof piece)) > 0;) failure.append(piece, n);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return {true, "the check ended abnormally"};
  if (WEXITSTATUS(status) == could_not_drop) return {};
  return {true, failure};
}

}  // namespace kestrin::testing
