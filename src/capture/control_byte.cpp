/*
 * Cuts a text at its first control byte, or copies it whole without one.
 */
#include "capture/control_byte.h"

#include <algorithm>

namespace kestrin {

Text before_control_byte(const Text& t) {
  // Compared unsigned, as bytes from 128 up could otherwise be negative and end the text.
  const auto control =
      std::find_if(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
  return Text(t.begin(), control);
}

}  // namespace kestrin
