#include "text/number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace kestrin {

namespace {

// A positive value as significant decimal digits: digits[0] is the digit of
// 10^exponent, and no digit is dropped.
struct Decimal {
  std::string digits;
  int exponent;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Of a whole number: halving and doubling are exact, so only an odd one
// comes back changed. (std::fmod would be the one call into libm.)
bool is_odd(double whole) { return std::floor(whole / 2) * 2 != whole; }

// Enough digits after the point to hold the exact expansion of every value
// of the kind: a single needs at most 112 significant digits, a double 767.
constexpr int single_exact_precision = 120;
constexpr int double_exact_precision = 770;

// glibc prints the exact decimal expansion when asked for enough digits.
// The radix character is skipped by kind, not by value, so the locale's
// decimal point does not matter. The expansion of a whole number below 2^53
// is its digits as an integer, which the counts and totals of a run all
// are: those take no trip through the printing of 120 digits.
Decimal exact_digits(double magnitude, int precision) {
  constexpr double exact_integers = 9007199254740992.0;  // 2^53
  if (magnitude < exact_integers && std::floor(magnitude) == magnitude) {
    const std::string digits = std::to_string(static_cast<long long>(magnitude));
    return {digits, static_cast<int>(digits.size()) - 1};
  }
  char buffer[double_exact_precision + 32];
  std::snprintf(buffer, sizeof buffer, "%.*e", precision, magnitude);
  const std::string printed(buffer);
  const auto e_at = printed.rfind('e');
  Decimal d{std::string(1, printed[0]), std::atoi(printed.c_str() + e_at + 1)};
  for (std::size_t i = 1; i < e_at; ++i) {
    if (is_digit(printed[i])) d.digits += printed[i];
  }
  return d;
}

// Keeps at most `keep` digits; the first dropped digit of 5 or more rounds
// up, a carry out of the first digit leaves a 1 one place higher.
void round_half_up(Decimal& d, std::size_t keep) {
  if (d.digits.size() <= keep) return;
  const bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (!up) return;
  for (auto i = d.digits.size(); i-- > 0;) {
    if (d.digits[i] != '9') {
      ++d.digits[i];
      return;
    }
    d.digits[i] = '0';
  }
  d.digits = "1";
  ++d.exponent;
}

void drop_trailing_zeros(Decimal& d) {
  const auto last = d.digits.find_last_not_of('0');
  d.digits.resize(last == std::string::npos ? 1 : last + 1);
}

std::string two_digit_exponent(int e) {
  const int magnitude = e < 0 ? -e : e;
  std::string text = std::to_string(magnitude);
  if (text.size() < 2) text.insert(0, 1, '0');
  return (e < 0 ? "-" : "+") + text;
}

// The plain form while the digits stay within `bound` places of the point,
// the exponent form otherwise.
std::string layout(const Decimal& d, int bound, char exponent_letter) {
  const int n = static_cast<int>(d.digits.size());
  const int k = d.exponent - (n - 1);  // power of ten of the last digit
  if (std::abs(k) <= bound && k + n <= bound) {
    if (k >= 0) return d.digits + std::string(static_cast<std::size_t>(k), '0');
    if (k + n > 0) {
      const auto whole = static_cast<std::size_t>(k + n);
      return d.digits.substr(0, whole) + "." + d.digits.substr(whole);
    }
    return "." + std::string(static_cast<std::size_t>(-(k + n)), '0') + d.digits;
  }
  std::string text(1, d.digits[0]);
  if (n > 1) text += "." + d.digits.substr(1);
  return text + exponent_letter + two_digit_exponent(k + n - 1);
}

// Only broken input gets here; the text keeps the sign column.
Text non_finite_text(double x) {
  if (std::isnan(x)) return " NAN";
  return x < 0 ? "-INF" : " INF";
}

}  // namespace

float to_single(double x) {
  // From FLT_MAX plus half an ulp on, the nearest single is the infinity.
  constexpr double overflow = 0x1.ffffffp127;
  if (std::fabs(x) >= overflow) return static_cast<float>(std::copysign(INFINITY, x));
  return static_cast<float>(x);
}

long to_integer(double x) {
  if (std::isnan(x)) return 0;
  double whole = std::floor(x);
  const double fraction = x - whole;  // exact
  if (fraction > 0.5 || (fraction == 0.5 && is_odd(whole))) whole += 1;
  // 2^63 and -2^63 are exact doubles; beyond them the value saturates.
  constexpr double top = 9223372036854775808.0;
  if (whole >= top) return std::numeric_limits<long>::max();
  if (whole < -top) return std::numeric_limits<long>::min();
  return static_cast<long>(whole);
}

double floor_of(double x) { return std::floor(x); }

Text number_text(float x) {
  if (!std::isfinite(x)) return non_finite_text(x);
  if (x == 0) return " 0";
  Decimal d = exact_digits(std::fabs(static_cast<double>(x)), single_exact_precision);
  round_half_up(d, 16);
  round_half_up(d, 7);
  drop_trailing_zeros(d);
  return (x < 0 ? "-" : " ") + layout(d, 7, 'E');
}

Text double_text(double x) {
  if (!std::isfinite(x)) return non_finite_text(x);
  if (x == 0) return " 0";
  Decimal d = exact_digits(std::fabs(x), double_exact_precision);
  round_half_up(d, 16);
  drop_trailing_zeros(d);
  return (x < 0 ? "-" : " ") + layout(d, 16, 'D');
}

Text integer_text(long x) { return (x < 0 ? "" : " ") + std::to_string(x); }

Text display_form(float x) { return number_text(x) + " "; }
Text display_form(double x) { return double_text(x) + " "; }
Text display_form(long x) { return integer_text(x) + " "; }
Text display_form(int x) { return integer_text(x) + " "; }

namespace {

bool is_ignored(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text without the bytes that reading skips wherever they stand.
std::string without_ignored(const Text& t) {
  std::string s;
  for (char c : t) {
    if (!is_ignored(c)) s += c;
  }
  return s;
}

std::string take_digits(const std::string& s, std::size_t& pos) {
  const auto from = pos;
  while (pos < s.size() && is_digit(s[pos])) ++pos;
  return s.substr(from, pos - from);
}

// An exponent of this size already puts any text's value far outside the
// double range, so larger ones need not be counted further.
constexpr long long exponent_cap = 1'000'000'000'000LL;

// "E" or "D", an optional sign and digits; anything less is no exponent.
long long take_exponent(const std::string& s, std::size_t& pos) {
  if (pos >= s.size()) return 0;
  const char letter = s[pos];
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return 0;
  auto at = pos + 1;
  bool negative = false;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
  if (at >= s.size() || !is_digit(s[at])) return 0;
  long long value = 0;
  for (; at < s.size() && is_digit(s[at]); ++at) {
    if (value < exponent_cap) value = value * 10 + (s[at] - '0');
  }
  pos = at;
  return negative ? -value : value;
}

// The most digits whose whole number a double holds exactly.
constexpr std::size_t most_exact_digits = 15;

}  // namespace

double read_number(const Text& t) {
  // A plain count, as most texts read are, is its digits' value exactly.
  if (is_digits(t, most_exact_digits)) {
    long long value = 0;
    for (char c : t) value = value * 10 + (c - '0');
    return static_cast<double>(value);
  }
  const std::string s = without_ignored(t);
  std::size_t pos = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  std::string digits = take_digits(s, pos);
  std::string fraction;
  if (pos < s.size() && s[pos] == '.') fraction = take_digits(s, ++pos);
  if (digits.empty() && fraction.empty()) return 0;
  long long scale = take_exponent(s, pos) - static_cast<long long>(fraction.size());
  digits += fraction;

  // The value is now digits * 10^scale; strip the zeros that carry nothing.
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return negative ? -0.0 : 0.0;
  const auto last = digits.find_last_not_of('0');
  scale += static_cast<long long>(digits.size() - 1 - last);
  digits = digits.substr(first, last + 1 - first);

  // Far outside the double range: no need to hand strtod a giant exponent.
  const auto count = static_cast<long long>(digits.size());
  double magnitude;
  if (count - 1 + scale > 309) {
    magnitude = HUGE_VAL;
  } else if (count + scale < -325) {
    magnitude = 0;
  } else {
    // No radix character, so the locale's decimal point cannot interfere.
    const std::string normal = digits + "e" + std::to_string(scale);
    magnitude = std::strtod(normal.c_str(), nullptr);
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace kestrin
