/*
 * Runs a check in a child that gives up root first, so the caller keeps its own rights, and tells
 * by the exit status whether root could be dropped.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/child_check.h"

namespace kestrin::testing {

namespace {

constexpr int could_not_drop = 99;

bool drop_root() {
  if (::geteuid() != 0) return true;
  // The user goes last: after setuid the process may no longer change its groups.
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

bool give_to_nobody(const std::string& directory) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    // Changes a symbolic link itself, not its target, which may lie outside the directory.
    if (::lchown(entry.path().c_str(), nobody, nobody) != 0) return false;
  }
  return ::chown(directory.c_str(), nobody, nobody) == 0;
}

}  // namespace kestrin::testing
