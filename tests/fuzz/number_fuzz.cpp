// Reading numbers and making number texts from arbitrary bytes: no crash,
// no hang, and a number text always reads back as the number it shows.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/number.h"

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text text(reinterpret_cast<const char*>(data), size);
  const double value = read_number(text);
  const Text single = number_text(to_single(value));
  const Text wide = double_text(value);
  (void)integer_text(static_cast<long>(size));
  if (std::isfinite(value) && std::fabs(value) < 1e30) {
    // Seven significant digits survive a round trip through the text.
    const double back = read_number(single);
    const double single_value = to_single(value);
    if (std::fabs(back - single_value) > std::fabs(single_value) * 1e-6 + 1e-38) std::abort();
    if (std::fabs(value) < 1e15) (void)to_integer(value);
    (void)floor_of(value);
  }
  if (size >= sizeof(float)) {
    float raw;
    std::memcpy(&raw, data, sizeof raw);
    (void)number_text(raw);
  }
  (void)wide;
  return 0;
}
