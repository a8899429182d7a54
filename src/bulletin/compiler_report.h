// What the MECCA compiler says of a compile. It ends with status 0 after
// errors too, so its output tells: "*** 2 errors in compile ***" (it still
// writes a .bbs), "File not found: `callers.mec'" or "Error opening ...".
// Its error lines are indented ("    Undefined symbol: yelow").
#pragma once

#include "text/text.h"

namespace kestrin {

// The first error the output reports, without the blanks around it: the
// first indented line up to the report, else the report's own line; empty
// when the output reports no error.
Text compiler_error(const Text& output);

}  // namespace kestrin
