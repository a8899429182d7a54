// Numbers: single precision storage with arithmetic carried out in double,
// the number texts the files and the screen show, and reading a text as a
// number.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace kestrin {

// Rounds to the nearest single, as storing into a single value does; beyond
// the single range the result is the infinity of the sign.
float to_single(double x);

// Nearest whole number, halves to the even one (2.5 -> 2, 3.5 -> 4). Values
// beyond the range of long give its nearest end; NaN gives 0.
long to_integer(double x);

// Greatest whole number not above x (-2.3 -> -3).
double floor_of(double x);

// " 5", "-17", " .5", " 1E+07", " 4.882813E-04": 7 significant digits.
// Infinities and NaN, which only broken input produces, give " INF", "-INF"
// and " NAN".
Text number_text(float x);
// The same with 16 digits and "D" for the exponent.
Text double_text(double x);
// " 0", " 123", "-45".
Text integer_text(long x);
// The number text followed by one blank, as a number is shown on screen.
Text display_form(float x);
Text display_form(double x);
Text display_form(long x);
Text display_form(int x);

// Blanks, tabs, CR and LF are ignored anywhere; reading stops at the first
// byte that does not fit; a text without a leading number reads as 0. A value
// beyond the double range reads as the infinity of its sign, one too small for
// it as 0; a huge exponent is neither slow nor a failure.
double read_number(const Text& t);

}  // namespace kestrin
