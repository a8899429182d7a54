// Template lines of the Screen file turned into bulletin lines: token fields
// replaced by the values of the last call, fitted as their options say.
#pragma once

#include "core/run_state.h"

namespace kestrin {

// Reads count lines from screen, expands each and writes it to bulletin.
void expand_template_lines(Run& run, FileId screen, FileId bulletin, double count);

}  // namespace kestrin
