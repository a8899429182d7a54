// Which of the run's files a failed operation concerned. A failure met
// under one trap may concern another file than the trap stands for (the
// disk full while the bulletin is written under the Screen lines' trap, the
// list files under the configuration's): the stop's sentence and file line
// then name the file that failed.
#pragma once

#include <string>

#include "core/run_state.h"
#include "files/files.h"

namespace kestrin {

struct FailedFile {
  const char* message = nullptr;  // the sentence for that file; nullptr: none of the run's
  Text name;                      // the file as the run names it, for the file line
};

// path: the file of the failure (RunError::path). A new file beside one of
// the run's (NAME.new) counts as that file, and the file line names it so.
FailedFile failed_file(FileTable& files, const RunFiles& names, const std::string& path);

}  // namespace kestrin
