/*
 * Narrows doubles to float or long by plain language conversions.
 */
#include "common/number.h"

namespace kestrin {

float to_single(double x) { return static_cast<float>(x); }
// The cast drops the fraction toward zero, so 2.7 gives 2 and -2.7 gives -2; x must fit a long.
long to_integer(double x) { return static_cast<long>(x); }
double floor_of(double x) { return x; }
Text number_text(float) { return {}; }
Text double_text(double) { return {}; }
Text integer_text(long) { return {}; }
Text display_form(float) { return {}; }
Text display_form(double) { return {}; }
Text display_form(long) { return {}; }
Text display_form(int) { return {}; }
double read_number(const Text&) { return 0; }

}  // namespace kestrin
