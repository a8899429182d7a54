/*
 * Polls the state letter in /proc every 10 ms, up to 100 times, and reports false if the process
 * is still running after that.
 */
#include "support/processes.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace kestrin::testing {

namespace {

// The state letter of /proc/<pid>/stat, 0 when the process is gone.
char state_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string fields;
  if (!std::getline(stat, fields)) return 0;
  // The command name may itself hold blanks and parentheses, so the last one counts: "7 (a) b) S
  // 1" gives S.
  const size_t paren = fields.rfind(')');
  return paren == std::string::npos || paren + 2 >= fields.size() ? 0 : fields[paren + 2];
}

}  // namespace

bool process_ended(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    const char state = state_of(pid);
    if (state == 0 || state == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace kestrin::testing
