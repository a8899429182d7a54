// A checksum of bytes (64-bit FNV-1a) as 16 hexadecimal digits: enough to
// tell whether a file or a log line is still the one noted before, not to
// guard against one made to match on purpose.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace kestrin {

Text checksum_text(std::string_view bytes);
// Whether the text is one that checksum_text makes.
bool is_checksum_text(const Text& t);

// The same checksum taken over bytes that come in pieces, so that a file is
// summed without being held whole.
struct Checksum {
  std::uint64_t hash = 14695981039346656037ULL;
  long long size = 0;

  void add(std::string_view bytes);
  Text text() const;
};

}  // namespace kestrin
