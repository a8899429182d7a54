// A checksum of bytes (64-bit FNV-1a) as 16 hexadecimal digits: enough to
// tell whether a file or a log line is still the one noted before, not to
// guard against one made to match on purpose.
#pragma once

#include <string_view>

#include "common/text.h"

namespace kestrin {

Text checksum_text(std::string_view bytes);

}  // namespace kestrin
