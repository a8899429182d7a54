// The hand-made installations of tests/fixtures/, copied into a scratch
// directory so that a test may change them.
#pragma once

#include <string>

#include "support/test_run.h"

namespace kestrin::testing {

// Copies every file of tests/fixtures/<name>/ into the directory.
void copy_fixture(const std::string& name, const ScratchDir& dir);

// The bytes of a file of tests/fixtures/<name>/.
std::string fixture_file(const std::string& name, const std::string& file);

}  // namespace kestrin::testing
