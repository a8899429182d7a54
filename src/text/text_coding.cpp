#include "text/text_coding.h"

#include <bit>
#include <cstdint>
#include <cstring>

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

void survey_byte(Utf8Survey& s, unsigned char byte) {
  const long at = s.bytes++;
  if (s.pending > 0) {
    if (!is_continuation(byte)) {
      s.valid = false;
      return;
    }
    s.code = s.code << 6 | (byte & 0x3F);
    if (--s.pending == 0) take_character(s);
    return;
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
    return;
  }
  s.after_cr = false;
  s.pending = continuations;
  s.code = lead_bits(byte, continuations);
  s.least = continuations == 1 ? 0x80 : continuations == 2 ? 0x800 : 0x10000;
  s.start = at;
}

constexpr std::uint64_t every_byte(unsigned char b) { return 0x0101010101010101ULL * b; }

// The top bit of each byte of w below 0x20 or from 0x80 on; the lowest bit
// set is exact, and only bits above it may be set for other bytes.
constexpr std::uint64_t control_or_upper_bytes(std::uint64_t w) {
  return (w & every_byte(0x80)) | ((w - every_byte(0x20)) & ~w & every_byte(0x80));
}

// The bytes at the start that the survey only counts: printable ASCII (the
// line ends and the end-of-file byte are control bytes). Eight are looked
// at together while they last.
size_t plain_run(std::string_view bytes) {
  size_t n = 0;
  for (; n + 8 <= bytes.size(); n += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes.data() + n, 8);
    const std::uint64_t stops = control_or_upper_bytes(w);
    if (stops == 0) continue;
    // The bytes are in memory order in w on a little-endian machine only.
    if constexpr (std::endian::native == std::endian::little) {
      return n + static_cast<size_t>(std::countr_zero(stops) / 8);
    }
    break;
  }
  for (; n < bytes.size(); ++n) {
    const auto b = static_cast<unsigned char>(bytes[n]);
    if (b >= 0x80 || b < 0x20) break;
  }
  return n;
}

}  // namespace

void survey_utf8(Utf8Survey& s, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size() && s.valid && !s.ended;) {
    const size_t plain = s.pending == 0 ? plain_run(bytes.substr(i)) : 0;
    if (plain > 0) {
      s.bytes += static_cast<long>(plain);
      s.after_cr = false;  // as count_line leaves it after any such byte
      i += plain;
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (s.pending == 0 && (byte == carriage_return || byte == line_feed)) {
      // A line end outside a character is only counted.
      ++s.bytes;
      count_line(s, byte);
      ++i;
      continue;
    }
    survey_byte(s, byte);
    ++i;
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
