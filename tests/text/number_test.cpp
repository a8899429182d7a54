/*
 * Checks the conversions between numbers and their text, and the rounding from double to whole
 * numbers and to float. Singles show up to 7 significant digits and doubles up to 16, and the
 * reader takes such texts back along with looser input. The tables concentrate on ties, carries,
 * the ends of each type's range, infinities and NaN, where a simple formula goes wrong.
 * Comparisons are exact, so a result off by one bit fails.
 */
#include "text/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kestrin {
namespace {

using namespace std::string_literals;

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(NumberText, SingleValues) {
  // A blank holds the place of the minus sign. Fixed form is used while 7 digits suffice: .0000001
  // needs 7 decimals and stays, 1.5e-7 would need 8 and turns to E form, as does 1e7 with its 8
  // whole digits.
  const struct {
    float value;
    const char* text;
  } table[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {5.0f, " 5"},
      {-17.0f, "-17"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {-0.25f, "-.25"},
      {0.05f, " .05"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {123.4567f, " 123.4567"},
      {1e6f, " 1000000"},
      {1e7f, " 1E+07"},
      {1.2345678e7f, " 1.234568E+07"},
      {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"},
      {-1.5e-7f, "-1.5E-07"},
      {0.001234567f, " 1.234567E-03"},
      {0x1p-11f, " 4.882813E-04"},  // an exact tie at the eighth digit rounds up
      {9999999.0f, " 9999999"},
      {16777215.0f, " 1.677722E+07"},
      {1234567.875f, " 1234568"},
      {100.0f, " 100"},
      {0.1f, " .1"},
      // Just below a power of ten: the carry runs out of the first digit.
      {0.01f, " .01"},
      {1e-6f, " .000001"},
      {1e-8f, " 1E-08"},
      {1e13f, " 1E+13"},
      {1e38f, " 1E+38"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {std::numeric_limits<float>::infinity(), " INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
      {std::numeric_limits<float>::quiet_NaN(), " NAN"},
  };
  for (const auto& row : table) EXPECT_EQ(number_text(row.value), row.text) << row.value;
}

TEST(NumberText, DoubleValues) {
  // The same scheme with 16 digits and D for the exponent. The double nearest 0.07 is about
  // 0.07000000000000000666, which rounds to 7.000000000000001 at 16 digits and needs 17 decimals,
  // hence the D form; 0.1 rounds to a plain .1.
  const struct {
    double value;
    const char* text;
  } table[] = {
      {0.0, " 0"},
      {-0.0, " 0"},
      {3.46, " 3.46"},
      {-2.53, "-2.53"},
      {1.0 / 3.0, " .3333333333333333"},
      {0.07, " 7.000000000000001D-02"},
      {-0.07, "-7.000000000000001D-02"},
      {0.1, " .1"},
      {123.0, " 123"},
      {1e15, " 1000000000000000"},
      {9007199254740991.0, " 9007199254740991"},  // the whole numbers below 2^53
      {9007199254740992.0, " 9007199254740992"},  // and the first above
      {99999999999999984.0, " 9.999999999999998D+16"},
      {1e16, " 1D+16"},
      {1e-16, " .0000000000000001"},
      {1.5e-16, " 1.5D-16"},
      {1e308, " 1D+308"},
      {std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324"},
      {inf, " INF"},
      {-inf, "-INF"},
  };
  for (const auto& row : table) EXPECT_EQ(double_text(row.value), row.text) << row.value;
}

// Whole numbers, as the counts and totals of a run are, show their digits.
TEST(NumberText, WholeNumbersShowTheirDigits) {
  // Stays below 10000000, where a single changes to E form. The step of 997 varies the last digits
  // while keeping the loop to about ten thousand values.
  for (long n = 0; n < 10'000'000; n += 997) {
    EXPECT_EQ(number_text(static_cast<float>(n)), " " + std::to_string(n)) << n;
    // Negating zero gives -0.0 as a float, which must print as " 0" without a sign.
    EXPECT_EQ(number_text(static_cast<float>(-n)), n == 0 ? " 0" : "-" + std::to_string(n)) << n;
    // The products stay below 1e16 and so within 16 digits. They are exact even beyond 2^53,
    // because 1e9 contains the factor 2^9.
    const std::string billions = n == 0 ? " 0" : " " + std::to_string(n) + "000000000";
    EXPECT_EQ(double_text(static_cast<double>(n) * 1e9), billions) << n;
  }
}

TEST(NumberText, IntegerValues) {
  EXPECT_EQ(integer_text(0), " 0");
  EXPECT_EQ(integer_text(123), " 123");
  EXPECT_EQ(integer_text(-45), "-45");
  // The smallest long has no positive counterpart, so its digits cannot be had by negating it as a
  // long. The expected text assumes a 64-bit long.
  EXPECT_EQ(integer_text(std::numeric_limits<long>::min()), "-9223372036854775808");
}

TEST(DisplayForm, TheNumberTextAndOneBlankByKind) {
  // The argument's type picks the form: whole numbers, doubles and singles each go through their
  // own number text before the closing blank is added.
  EXPECT_EQ(display_form(53), " 53 ");
  EXPECT_EQ(display_form(-7L), "-7 ");
  EXPECT_EQ(display_form(2.53), " 2.53 ");
  EXPECT_EQ(display_form(3.46), " 3.46 ");
  EXPECT_EQ(display_form(0.5f), " .5 ");
  // A single shows 7 digits, the same value as a double shows 16.
  EXPECT_EQ(display_form(0.1f), " .1 ");
  // Widening keeps the single's rounding error, which 16 digits make visible.
  EXPECT_EQ(display_form(static_cast<double>(0.1f)), " .1000000014901161 ");
}

TEST(ReadNumber, Table) {
  // Blanks, tabs and line breaks are skipped even inside a number, so "1 2" is 12. Reading stops
  // at the first character that cannot continue the number: "03-07-1994" gives 3. Without digits
  // the value is 0, and an exponent mark without digits is ignored. The text is a std::string so
  // that the case with an embedded NUL keeps its full length.
  const struct {
    std::string text;
    double value;
  } table[] = {
      {" 12", 12},
      {"-3.5", -3.5},
      {"12abc", 12},
      {"12,5", 12},
      {"1 2", 12},
      {"03-07-1994", 3},
      {"1E3", 1000},
      {"1d3", 1000},
      {"1e3", 1000},
      {"1D3", 1000},
      {"abc", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"1,5", 1},
      {"  +7", 7},
      {"2E", 2},
      {"2E+", 2},
      {"2D-x", 2},
      {".5", 0.5},
      {"5.", 5},
      {"-.25", -0.25},
      {"\t1\r\n2 . 5", 12.5},
      {"1 E - 2", 0.01},
      {"1.5D+2", 150},
      {"1..5", 1},
      {"1.2.3", 1.2},
      {"+-1", 0},
      {"1e1e1", 10},
      {"0.1", 0.1},
      {"00012.50", 12.5},
      {"0e5", 0},
      {"$12", 0},
      {"12\x1a", 12},
      {"1\0 2"s, 1},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      // Correct rounding: a tie goes to even, one digit further decides.
      {"9007199254740993", 9007199254740992.0},
      {"9007199254740993.0000000001", 9007199254740994.0},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      // Number texts read back.
      {" 4.882813E-04", 4.882813e-4},
      {"-7.000000000000001D-02", -7.000000000000001e-2},
      {" .0000001", 1e-7},
  };
  for (const auto& row : table) EXPECT_EQ(read_number(row.text), row.value) << row.text;
}

TEST(ReadNumber, ExtremeExponentsGiveInfinityOrZero) {
  EXPECT_EQ(read_number("1E400"), inf);
  EXPECT_EQ(read_number("-1D400"), -inf);
  EXPECT_EQ(read_number("1E-400"), 0.0);
  // The exponent has more digits than a machine integer can hold, so it must be capped rather than
  // wrap round. A zero value stays zero whatever its exponent.
  EXPECT_EQ(read_number("1E99999999999999999999999999999999"), inf);
  // Negative zero compares equal to 0.0, so the sign of the result is not checked here.
  EXPECT_EQ(read_number("-1E-99999999999999999999999999999999"), 0.0);
  EXPECT_EQ(read_number("0E99999999999999999999999999999999"), 0.0);
}

TEST(ReadNumber, LongDigitRunsShiftTheExponent) {
  // Leading or trailing zeros carry the value far from the exponent written.
  EXPECT_EQ(read_number("." + std::string(400, '0') + "1E401"), 1.0);
  // The digits alone stand for 1e400, beyond the range of a double. They must be combined with the
  // exponent before conversion, or the result would be infinity instead of 1.
  EXPECT_EQ(read_number("1" + std::string(400, '0') + "E-400"), 1.0);
  EXPECT_EQ(read_number(std::string(32000, '9')), inf);
  EXPECT_EQ(read_number("." + std::string(32000, '0') + "1"), 0.0);
}

TEST(ToInteger, NearestWithHalvesToEven) {
  // Adding one half and taking the floor would fail here: 0.49999999999999994 + 0.5 rounds to 1.0,
  // and 4503599627370497 + 0.5 rounds to the even number above. Values beyond a long stop at its
  // ends, and NaN gives 0.
  const struct {
    double x;
    long n;
  } table[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {1.5, 2},
      {-0.5, 0},
      {2.4999999, 2},
      {2.5000001, 3},
      {-0.4, 0},
      {-0.6, -1},
      {0.49999999999999994, 0},  // the largest double below one half
      {4503599627370497.0, 4503599627370497},
      {4503599627370495.5, 4503599627370496},  // the last halves below 2^52
      {-4503599627370495.5, -4503599627370496},
      {-4503599627370497.0, -4503599627370497},
      {1e300, std::numeric_limits<long>::max()},
      {-1e300, std::numeric_limits<long>::min()},
      {9223372036854775808.0, std::numeric_limits<long>::max()},
      {-9223372036854775808.0, std::numeric_limits<long>::min()},
      {inf, std::numeric_limits<long>::max()},
      {-inf, std::numeric_limits<long>::min()},
      {std::nan(""), 0},
  };
  for (const auto& row : table) EXPECT_EQ(to_integer(row.x), row.n) << row.x;
}

TEST(FloorOf, GreatestWholeNumberNotAbove) {
  EXPECT_EQ(floor_of(2.7), 2.0);
  EXPECT_EQ(floor_of(-2.3), -3.0);
  EXPECT_EQ(floor_of(-5.0), -5.0);
  EXPECT_EQ(floor_of(0.49999999999999994), 0.0);
  // Any negative fraction, however small, goes down to -1.
  EXPECT_EQ(floor_of(-1e-300), -1.0);
  // 1e300 does not fit in a long, so a route through an integer type would lose it.
  EXPECT_EQ(floor_of(1e300), 1e300);
}

TEST(ToSingle, RoundsToTheNearestSingle) {
  EXPECT_EQ(to_single(0.1), 0.1f);
  EXPECT_EQ(to_single(1.0 / 3.0), 1.0f / 3.0f);
  EXPECT_EQ(to_single(16777217.0), 16777216.0f);  // a tie goes to even
  // 16777219 lies midway between 16777218 and 16777220, and the tie goes to the one with the even
  // significand.
  EXPECT_EQ(to_single(16777219.0), 16777220.0f);
  constexpr float top = std::numeric_limits<float>::max();
  // The limit is 0x1.ffffffp127, halfway between the largest float and 2^128. The double just
  // below it still rounds down to the largest float; the tie itself becomes infinity.
  EXPECT_EQ(to_single(0x1.fffffefffffffp127), top);
  EXPECT_EQ(to_single(0x1.ffffffp127), std::numeric_limits<float>::infinity());
  EXPECT_EQ(to_single(-1e39), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(to_single(1e-50), 0.0f);
  // NaN is unequal even to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(to_single(std::nan(""))));
}

}  // namespace
}  // namespace kestrin
