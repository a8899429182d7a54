/*
 * Folds bytes into a running hash, so pieces added in order give the same text as one call over
 * the whole.
 */
#include "text/checksum.h"

#include <cstdint>
#include <cstdio>

namespace kestrin {

void Checksum::add(std::string_view bytes) {
  for (const char byte : bytes) {
    // Without the cast, a signed char from 0x80 up would flip the upper bits too.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ULL;
  }
  size += static_cast<long long>(bytes.size());
}

Text Checksum::text() const {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

Text checksum_text(std::string_view bytes) {
  Checksum sum;
  sum.add(bytes);
  return sum.text();
}

bool is_checksum_text(const Text& t) {
  return t.size() == 16 && t.find_first_not_of("0123456789abcdef") == Text::npos;
}

}  // namespace kestrin
