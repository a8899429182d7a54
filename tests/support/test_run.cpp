/*
 * Sets up and tears down the file system side of a test run. TestRun builds its members in
 * declaration order, so the scratch directory exists before the process moves into it; destruction
 * runs backwards and leaves the directory before deleting it.
 */
#include "support/test_run.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrin::testing {

ScratchDir::ScratchDir() {
  char pattern[] = "/tmp/kestrin-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Without the owner's rights on the directory, remove_all could not list or unlink its entries
  // for an ordinary user. Errors are dropped, as a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ScratchDir::exists(const std::string& name) const {
  // symlink_status does not follow links, so a dangling link still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(file(name)));
}

CurrentDir::CurrentDir(const std::string& path) {
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path);
}

CurrentDir::~CurrentDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

TestRun::TestRun() = default;

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string write_stand_in_compiler(const ScratchDir& dir) {
  // ${1%.*} cuts the last extension, so day1.mec is copied to day1.bbs, and cp's exit status
  // becomes the script's.
  dir.write("compile.sh", "cp \"$1\" \"${1%.*}.bbs\"\n");
  return "sh " + dir.file("compile.sh");
}

}  // namespace kestrin::testing
