/*
 * Cuts a text before its first control byte, reading bytes unsigned so that 128 and above stay.
 */
#include "capture/control_byte.h"

#include <algorithm>

namespace kestrin {

Text before_control_byte(const Text& t) {
  const auto control = std::find_if(t.begin(), t.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
  });
  return Text(t.begin(), control);
}

}  // namespace kestrin
