// The PC character set as Unicode: the glyph the PC screen shows for each
// of the 256 bytes.
#pragma once

#include <string>

namespace kestrin {

// The UTF-8 form of one code page 437 byte.
std::string cp437_to_utf8(unsigned char byte);

}  // namespace kestrin
