// A whole run in a child process, ended abruptly just before its k-th file
// operation: by a crash, which keeps what was written, or by a power cut
// (see power_cut.h), which also loses what no fsync made durable.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/test_run.h"

namespace kestrin::testing {

enum class Ending { crash, power_cut };

// The exit status the child ends a cut run with.
constexpr int crashed = 86;

// What the child sets up just before its run, after the power cut's model
// (a layer of system call hooks, say); it is kept to the child's end.
using ChildSetup = std::function<std::shared_ptr<void>()>;

// The child's exit status: `crashed` when the run was cut, 0 when k lay
// past its last operation (a power cut then strikes right after the run).
int run_ending_before(TestRun& t, int k, Ending ending,
                      const std::vector<std::string>& arguments = {},
                      const ChildSetup& setup = {});

}  // namespace kestrin::testing
