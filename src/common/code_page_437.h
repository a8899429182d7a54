// The PC character set as Unicode: the glyph the PC screen shows for each
// of the 256 bytes; and as ASCII, for output outside a UTF-8 locale.
#pragma once

#include <string>

namespace kestrin {

// The UTF-8 form of one code page 437 byte.
std::string cp437_to_utf8(unsigned char byte);
// The ASCII form of one code page 437 byte: printable ASCII as itself, 0x00
// as a blank, the line drawing characters as "|", "-" and "+", and "?" for
// every other byte.
char cp437_to_ascii(unsigned char byte);

}  // namespace kestrin
