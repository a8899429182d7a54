/*
 * Measures a run in whole hundredths of a second and writes that count as text using integer
 * arithmetic alone.
 */
#include "bulletin/elapsed_time.h"

#include "text/number.h"

namespace kestrin {

namespace {

constexpr double seconds_per_day = 86400;

}  // namespace

long elapsed_hundredths(double start_time, double now) {
  double seconds = now - start_time;
  // From 86399.5 to 1.25 the difference is -86398.25, which becomes 1.75 seconds, or 175
  // hundredths; only one midnight can be made up for.
  if (seconds < 0) seconds += seconds_per_day;
  return static_cast<long>(floor_of(seconds * 100));
}

Text hundredths_text(long hundredths) {
  const long whole = hundredths / 100;
  const long part = hundredths % 100;
  Text digits = whole != 0 ? trim_both(integer_text(whole)) : Text();
  if (part != 0) {
    Text fraction = {static_cast<char>('0' + part / 10), static_cast<char>('0' + part % 10)};
    // One check is enough, as part is not 0: 250 gives "50", then "5", so " 2.5".
    if (fraction[1] == '0') fraction.pop_back();
    digits = join(join(digits, "."), fraction);
  }
  if (digits.empty()) digits = "0";
  return join(" ", digits);
}

}  // namespace kestrin
