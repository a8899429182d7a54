#include "text/text_coding.h"

#include "text/code_page_437.h"

namespace kestrin {

namespace {

constexpr unsigned char end_of_file_marker = 26;
constexpr unsigned char carriage_return = 13;
constexpr unsigned char line_feed = 10;
constexpr char32_t byte_order_mark = 0xFEFF;

// The bytes that follow a lead byte, -1 for a byte that cannot lead.
int continuation_count(unsigned char byte) {
  if (byte < 0x80) return 0;
  if (byte >= 0xC2 && byte <= 0xDF) return 1;
  if (byte >= 0xE0 && byte <= 0xEF) return 2;
  if (byte >= 0xF0 && byte <= 0xF4) return 3;
  return -1;
}

char32_t lead_bits(unsigned char byte, int continuations) {
  return byte & (0x3F >> continuations);
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void count_line(Utf8Survey& s, unsigned char byte) {
  if (byte == carriage_return) ++s.line;
  if (byte == line_feed && !s.after_cr) ++s.line;
  s.after_cr = byte == carriage_return;
}

// A whole multi-byte character: overlong forms, surrogates and codes beyond
// U+10FFFF are no UTF-8.
void take_character(Utf8Survey& s) {
  const char32_t c = s.code;
  if (c < s.least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    s.valid = false;
    return;
  }
  s.multi_byte = true;
  if (c == byte_order_mark && s.start == 0) {
    s.byte_order_mark = true;
  } else if (s.lacking_line == 0 && cp437_byte_of(c) < 0) {
    s.lacking_line = s.line;
    s.lacking = c;
  }
}

}  // namespace

void survey_utf8(Utf8Survey& s, std::string_view bytes) {
  for (const char ch : bytes) {
    if (!s.valid || s.ended) return;
    const auto byte = static_cast<unsigned char>(ch);
    const long at = s.bytes++;
    if (s.pending > 0) {
      if (!is_continuation(byte)) {
        s.valid = false;
        return;
      }
      s.code = s.code << 6 | (byte & 0x3F);
      if (--s.pending == 0) take_character(s);
      continue;
    }
    if (byte == end_of_file_marker) {
      s.ended = true;
      return;
    }
    const int continuations = continuation_count(byte);
    if (continuations < 0) {
      s.valid = false;
      return;
    }
    if (continuations == 0) {
      count_line(s, byte);
      continue;
    }
    s.after_cr = false;
    s.pending = continuations;
    s.code = lead_bits(byte, continuations);
    s.least = continuations == 1 ? 0x80 : continuations == 2 ? 0x800 : 0x10000;
    s.start = at;
  }
}

bool is_utf8(const Utf8Survey& s) { return s.valid && s.pending == 0 && s.multi_byte; }

int take_utf8_byte(Utf8Decoder& d, unsigned char byte) {
  if (d.pending > 0 && is_continuation(byte)) {
    d.code = d.code << 6 | (byte & 0x3F);
    if (--d.pending > 0) return -1;
    const int b = cp437_byte_of(d.code);
    return b < 0 ? '?' : b;
  }
  const int continuations = continuation_count(byte);
  if (continuations <= 0) {
    d.pending = 0;
    return continuations == 0 ? byte : '?';
  }
  d.pending = continuations;
  d.code = lead_bits(byte, continuations);
  return -1;
}

Text utf8_of_pc_text(const Text& text) {
  Text out;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    out += byte < 0x80 ? Text(1, ch) : cp437_to_utf8(byte);
  }
  return out;
}

}  // namespace kestrin
