/*
 * Folds the bytes in order into one 64-bit value; empty input gives the starting value.
 */
#include "common/checksum.h"

#include <cstdint>
#include <cstdio>

namespace kestrin {

Text checksum_text(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char byte : bytes) {
    // Without the cast, a negative char would sign-extend into the upper bits.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace kestrin
