/*
 * Turns a child's wait status into a result: a child that did not start or kept root gives ran =
 * false, an abnormal end is a failure, and otherwise the check's report is passed on.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_check.h"

namespace kestrin::testing {

namespace {

constexpr int could_not_drop = 99;
constexpr unsigned nobody = 65534;

bool drop_root() {
  if (::geteuid() != 0) return true;
  // The groups go first, since setuid gives up the right to change them.
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

}  // namespace

UnprivilegedResult run_unprivileged(const std::function<std::string()>& check) {
  const ChildCheck child = run_check_in_child(
      [] {
        if (!drop_root()) ::_exit(could_not_drop);
      },
      check);
  if (!child.started) return {};
  if (!WIFEXITED(child.status)) return {true, "the check ended abnormally"};
  if (WEXITSTATUS(child.status) == could_not_drop) return {};
  return {true, child.report};
}

}  // namespace kestrin::testing
