/*
 * Checks operations on byte texts at their limits and in ordinary use, mostly with tables of
 * arguments and expected results. Positions count from 1, a text holds at most 32767 bytes, and a
 * zero byte is data like any other. Arguments outside the limits raise a RunError, which error_of
 * turns into its number for comparison.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "text/error.h"

namespace kestrin {
namespace {

using namespace std::string_literals;

// The error number an operation fails with, 0 when it does not fail.
int error_of(const std::function<void()>& operation) {
  // Another type of exception passes through to the test instead of becoming a number.
  try {
    operation();
  } catch (const RunError& e) {
    return e.number;
  }
  return 0;
}

TEST(TextLimits, ArgumentsOutsideTheLimitsFailWithError5) {
  // Both join rows reach 32768 bytes, 32767 + 1 and 16384 + 16384, one past the limit. A start of
  // 0 fails even for the empty text, where a start of 1 gives an empty part.
  const struct {
    const char* what;
    // Held as a callable so that the throw happens inside error_of and not while the table is
    // built.
    std::function<void()> operation;
  } table[] = {
      {"char_of(-1)", [] { char_of(-1); }},
      {"char_of(256)", [] { char_of(256); }},
      {"code_of of the empty text", [] { code_of(""); }},
      {"left_part n -1", [] { left_part("abc", -1); }},
      {"right_part n -1", [] { right_part("abc", -1); }},
      {"middle_part start 0", [] { middle_part("abc", 0, 1); }},
      {"middle_part start -3", [] { middle_part("abc", -3, 1); }},
      {"middle_part n -1", [] { middle_part("abc", 1, -1); }},
      {"middle_part to the end, start 0", [] { middle_part("abc", 0); }},
      {"middle_part start 0 of the empty text", [] { middle_part("", 0); }},
      {"repeat_char n -1", [] { repeat_char(-1, 65); }},
      {"repeat_char code 256", [] { repeat_char(2, 256); }},
      {"repeat_char code -1", [] { repeat_char(2, -1); }},
      {"repeat_char beyond the text limit", [] { repeat_char(max_text_length + 1, 65); }},
      {"join one byte too long", [] { join(Text(32767, 'a'), "b"); }},
      {"join of two halves too long", [] { join(Text(16384, 'a'), Text(16384, 'b')); }},
  };
  for (const auto& row : table) EXPECT_EQ(error_of(row.operation), 5) << row.what;
}

TEST(TextLimits, OperationsAtTheLimitsSucceed) {
  // The s suffix keeps the zero byte; a plain literal would end there and compare as the empty
  // text.
  EXPECT_EQ(char_of(0), "\0"s);
  EXPECT_EQ(char_of(255), "\xff");
  EXPECT_EQ(length_of(join(Text(32766, 'a'), "b")), 32767);
  EXPECT_EQ(length_of(join(Text(32767, 'a'), "")), 32767);
  EXPECT_EQ(repeat_char(max_text_length, 0), Text(32767, '\0'));
  EXPECT_EQ(repeat_char(0, 65), "");
  EXPECT_EQ(repeat_char(3, 196), "\xc4\xc4\xc4");
}

TEST(Text, BytesAreUnsignedAndNulIsAByte) {
  // Where char is signed, the byte 0xFF reads as -1, so 255 needs a conversion to unsigned char.
  EXPECT_EQ(code_of("\xff"), 255);
  EXPECT_EQ(code_of("\x80z"), 128);
  EXPECT_EQ(code_of("\0a"s), 0);
  EXPECT_EQ(length_of("a\0b"s), 3);
  EXPECT_EQ(join("a\0"s, "\0b"s), "a\0\0b"s);
  EXPECT_EQ(middle_part("a\0bc"s, 2, 2), "\0b"s);
}

TEST(Text, UpperCaseTurnsOnlyTheLettersAToZ) {
  Text every_byte;
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  const Text upper = upper_case(every_byte);
  // Stops the test on a wrong size, since the loop below indexes all 256 bytes.
  ASSERT_EQ(upper.size(), 256u);
  for (int c = 0; c < 256; ++c) {
    const int expected = (c >= 'a' && c <= 'z') ? c - 32 : c;
    EXPECT_EQ(static_cast<unsigned char>(upper[c]), expected) << c;
  }
}

// The program's notes split into words at any run of blanks, and at
// nothing else.
TEST(Text, WordsAreSplitAtRunsOfBlanks) {
  // Blanks here are space, tab, CR and LF; a zero byte stays inside its word. Runs at either end
  // yield no empty words.
  const struct {
    Text t;
    std::vector<Text> words;
  } table[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"bulletin 0123abcd 42", {"bulletin", "0123abcd", "42"}},
      {"  a\t\tb\r\n", {"a", "b"}},
      {"a\0b c"s, {"a\0b"s, "c"}},
  };
  for (const auto& row : table) EXPECT_EQ(words_of(row.t), row.words) << '"' << row.t << '"';
}

TEST(Text, TrimRemovesOnlyBlanks) {
  // Only the space counts as a blank here, unlike in words_of: a tab or CR at an end stops the
  // trimming and stays.
  const struct {
    Text t, left, right, both;
  } table[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
      {" \t x \r ", "\t x \r ", " \t x \r", "\t x \r"},
      {"\0 "s, "\0 "s, "\0"s, "\0"s},
  };
  for (const auto& row : table) {
    EXPECT_EQ(trim_left(row.t), row.left) << '"' << row.t << '"';
    EXPECT_EQ(trim_right(row.t), row.right) << '"' << row.t << '"';
    EXPECT_EQ(trim_both(row.t), row.both) << '"' << row.t << '"';
  }
}

TEST(Text, LeftAndRightParts) {
  const struct {
    long n;
    Text left, right;
  } table[] = {
      {0, "", ""}, {1, "a", "c"}, {2, "ab", "bc"}, {3, "abc", "abc"}, {5, "abc", "abc"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(left_part("abc", row.n), row.left) << row.n;
    EXPECT_EQ(right_part("abc", row.n), row.right) << row.n;
  }
  EXPECT_EQ(left_part("", 4), "");
  EXPECT_EQ(right_part("", 4), "");
}

TEST(Text, MiddlePart) {
  // n is cut to what is left: start 4, n 10 of "abcde" gives "de". A start past the end gives an
  // empty part, not an error.
  const struct {
    Text t;
    long start, n;
    Text part;
  } table[] = {
      {"abcde", 2, 3, "bcd"}, {"abcde", 1, 5, "abcde"}, {"abcde", 4, 10, "de"},
      {"abcde", 5, 1, "e"},   {"abcde", 6, 1, ""},      {"abc", 5, 1, ""},
      {"abcde", 2, 0, ""},    {"", 1, 3, ""},
  };
  for (const auto& row : table) {
    EXPECT_EQ(middle_part(row.t, row.start, row.n), row.part)
        << row.t << " " << row.start << " " << row.n;
  }
}

TEST(Text, MiddlePartToTheEnd) {
  EXPECT_EQ(middle_part("abcde", 1), "abcde");
  EXPECT_EQ(middle_part("abcde", 3), "cde");
  EXPECT_EQ(middle_part("abcde", 5), "e");
  EXPECT_EQ(middle_part("abcde", 6), "");
  EXPECT_EQ(middle_part("", 1), "");
}

TEST(Text, FindText) {
  // 0 means not found. An empty p is found at 1, except in an empty text, where the result is 0.
  // In "aaab", "aab" fails at 1 on its third byte and matches at 2.
  const struct {
    Text t, p;
    long at;
  } table[] = {
      {"", "", 0},     {"abc", "", 1},      {"", "a", 0},        {"abc", "a", 1},
      {"abc", "c", 3}, {"abcabc", "ca", 3}, {"abcabc", "bc", 2}, {"abc", "abcd", 0},
      {"aXa", "x", 0}, {"aaab", "aab", 2},  {"a\0b"s, "\0"s, 2}, {"abc", "abc", 1},
  };
  for (const auto& row : table) {
    EXPECT_EQ(find_text(row.t, row.p), row.at) << '"' << row.t << "\" \"" << row.p << '"';
  }
}

}  // namespace
}  // namespace kestrin
