/*
 * Finds fixtures below the source directory fixed at build time, and either copies one whole or
 * reads a single file from it.
 */
#include "support/fixtures.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestrin::testing {

namespace {

std::filesystem::path fixture_dir(const std::string& name) {
  return std::filesystem::path(KESTRIN_SOURCE_DIR) / "tests" / "fixtures" / name;
}

}  // namespace

void copy_fixture(const std::string& name, const ScratchDir& dir) {
  // Files already in the scratch directory are replaced where names match; others stay.
  std::filesystem::copy(fixture_dir(name), dir.path(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
}

std::string fixture_file(const std::string& name, const std::string& file) {
  // Binary mode keeps every byte. A file that can't be opened yields an empty string, not an
  // error.
  std::ifstream in(fixture_dir(name) / file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace kestrin::testing
