// Text written in UTF-8 where the program reads the PC character set: the
// survey that decides, over a whole file, whether it is UTF-8, and the code
// page 437 bytes of its characters. A file is UTF-8 when it is valid UTF-8
// and holds at least one multi-byte character; any other file is PC text.
// A file's end for text input is its first byte 26; nothing after it counts.
#pragma once

#include <string_view>

#include "text/text.h"

namespace kestrin {

struct Utf8Survey {
  bool valid = true;
  bool multi_byte = false;
  bool byte_order_mark = false;  // the file begins with U+FEFF, which is dropped
  bool ended = false;            // the byte 26 was met
  long lacking_line = 0;  // the first line holding a character code page 437 lacks
  char32_t lacking = 0;   // that character
  // Where the survey stands: the line (as text input counts them), the
  // bytes surveyed, and the multi-byte sequence under way.
  long line = 1;
  long bytes = 0;
  bool after_cr = false;
  int pending = 0;
  char32_t code = 0;
  char32_t least = 0;  // the smallest code its length may carry
  long start = 0;      // the offset of its lead byte
};

// The next bytes of the file, in order.
void survey_utf8(Utf8Survey& survey, std::string_view bytes);
// After the last bytes: whether the file is UTF-8.
bool is_utf8(const Utf8Survey& survey);

// The character of a UTF-8 file being read, one byte after the other: -1
// while its sequence goes on, then the code page 437 byte. A character the
// survey did not see (the file changed since) reads as "?".
struct Utf8Decoder {
  int pending = 0;
  char32_t code = 0;
};
int take_utf8_byte(Utf8Decoder& decoder, unsigned char byte);

// A text read from a UTF-8 file with its bytes of the upper half turned back
// into the UTF-8 they were: the file system's form of a name in it.
Text utf8_of_pc_text(const Text& text);

}  // namespace kestrin
