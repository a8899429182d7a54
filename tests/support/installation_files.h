// What an installation holds, to tell what a run left there: every entry of
// its directory by name, with its kind and bytes (a link: where it points),
// the list files aside (every run makes them before anything else, and a
// run that stops may leave them).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/test_run.h"

namespace kestrin::testing {

using InstallationFiles = std::map<std::string, std::string>;

// The data file whole, or its ten records alone: after them it names the
// installation's own directory, which differs from copy to copy.
enum class DataFile { whole, ten_records };

InstallationFiles files_of(const ScratchDir& dir, DataFile data = DataFile::whole);

// What differs, by name ("callers.mec differs; callers2.mec is left;"), for
// messages; empty when nothing does. The names passed over are not compared.
std::string difference(const InstallationFiles& expected, const InstallationFiles& left,
                       const std::vector<std::string>& passed_over = {});

bool is_list_file(const std::string& name);

}  // namespace kestrin::testing
