/*
 * Turns a scratch directory into a map from entry name to a text that stands for its kind and
 * bytes, then compares two such maps. files_of builds the map through entry_of and leaves the list
 * files out; difference walks both maps by name and words what it finds.
 */
#include "support/installation_files.h"

#include <algorithm>
#include <filesystem>

#include "support/board_runs.h"

namespace kestrin::testing {

namespace {

std::string entry_of(const ScratchDir& dir, const std::filesystem::directory_entry& entry,
                     DataFile data) {
  namespace fs = std::filesystem;
  const std::string name = entry.path().filename().string();
  // The link is asked about first: is_regular_file follows links, so a link to a file would
  // otherwise be read as that file's bytes.
  if (entry.is_symlink()) return "link to " + fs::read_symlink(entry.path()).string();
  if (!entry.is_regular_file()) return "not a file";
  if (name == "kestrin.dat" && data == DataFile::ten_records) return ten_records(dir.read(name));
  return dir.read(name);
}

}  // namespace

bool is_list_file(const std::string& name) {
  return name == "scr.(x)" || name == "for.(x)" || name == "exc.(x)";
}

InstallationFiles files_of(const ScratchDir& dir, DataFile data) {
  InstallationFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (!is_list_file(name)) files[name] = entry_of(dir, entry, data);
  }
  return files;
}

std::string difference(const InstallationFiles& expected, const InstallationFiles& left,
                       const std::vector<std::string>& passed_over) {
  const auto compared = [&](const std::string& name) {
    return std::find(passed_over.begin(), passed_over.end(), name) == passed_over.end();
  };
  std::string text;
  for (const auto& [name, bytes] : expected) {
    const auto found = left.find(name);
    if (!compared(name)) continue;
    if (found == left.end()) text += " " + name + " is gone;";
    if (found != left.end() && found->second != bytes) text += " " + name + " differs;";
  }
  // Names in both maps were dealt with above, so only additions remain: expected {a} and left {a,
  // b} give " b is left;".
  for (const auto& [name, bytes] : left) {
    if (compared(name) && expected.count(name) == 0) text += " " + name + " is left;";
  }
  return text;
}

}  // namespace kestrin::testing
