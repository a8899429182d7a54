// Texts that Maximus wrote end at their first control byte: a field of the
// last user file ends in byte 0, and a log line a crash broke may hold any
// byte. A control byte in the bulletin would run as a display command, or
// end the bulletin's text for the next run.
#pragma once

#include "text/text.h"

namespace kestrin {

// The text up to, not including, its first control byte: below 32, or DEL
// (127), which a terminal takes for a key and MECCA shows as a glyph.
Text before_control_byte(const Text& t);

}  // namespace kestrin
