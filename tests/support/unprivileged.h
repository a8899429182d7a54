// Runs a check in a child process as an unprivileged user, for refusals of
// the file system that root is never given (tests often run as root, who
// may write any file whatever its mode).
#pragma once

#include <functional>
#include <string>

namespace kestrin::testing {

struct UnprivilegedResult {
  bool ran = false;     // false: the child could not give up root
  std::string failure;  // what the check found wrong; empty when it passed
};

// The check returns an empty text when all went as expected. Under root
// the child becomes the user and group 65534 ("nobody") first.
UnprivilegedResult run_unprivileged(const std::function<std::string()>& check);

// The user and group the check runs as under root.
constexpr unsigned nobody = 65534;

// Every entry below the directory, and the directory, given to nobody;
// false when one cannot be.
bool give_to_nobody(const std::string& directory);

}  // namespace kestrin::testing
