// The PC character set as Unicode: the glyph the PC screen shows for each
// of the 256 bytes; as ASCII, for output outside a UTF-8 locale; and the
// byte of a character of the upper half, for text written in UTF-8.
#pragma once

#include <string>

namespace kestrin {

// The UTF-8 form of one code page 437 byte.
std::string cp437_to_utf8(unsigned char byte);
// The same appended to out, for texts shown a byte at a time.
void append_cp437_utf8(std::string& out, unsigned char byte);
// The same written at out, which has room for three bytes; gives back the
// end of what it wrote.
char* write_cp437_utf8(char* out, unsigned char byte);
// The ASCII form of one code page 437 byte: printable ASCII as itself, 0x00
// as a blank, the line drawing characters as "|", "-" and "+", and "?" for
// every other byte.
char cp437_to_ascii(unsigned char byte);
// The byte 0x80 to 0xFF that shows the character, -1 when none does. The
// glyphs of the bytes below 0x80 do not count: those bytes are ASCII, and in
// a text file the glyphs of the control bytes (such as the "♪" of CR and the
// "→" of the end-of-file byte 26) would be line ends and controls.
int cp437_byte_of(char32_t character);

}  // namespace kestrin
