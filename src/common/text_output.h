// Writing the pending lines of a text output file to the disk.
#pragma once

#include "common/open_file.h"

namespace kestrin {

// Writes the pending lines; 0, or the error number of the refusal. After a
// refusal the file is cut back to what had reached the disk before and the
// lines stay pending.
int flush_text_output(OpenFile& file);

}  // namespace kestrin
