/*
 * Cuts, searches, joins and re-cases byte strings, keeping no state between calls. Counts,
 * positions and byte codes pass through require before they are cast, so a negative one reaches
 * fail instead of turning into a huge size. Positions are shifted to the string's 0-based index
 * inside, which leaves 0 free to mean not found.
 */
#include "text/text.h"

#include <algorithm>

#include "text/error.h"

namespace kestrin {

namespace {

constexpr char blank = ' ';

void require(bool ok) {
  if (!ok) fail(err::illegal_function_call);
}

}  // namespace

long length_of(const Text& t) { return static_cast<long>(t.size()); }

Text char_of(long code) {
  require(code >= 0 && code <= 255);
  return Text(1, static_cast<char>(code));
}

int code_of(const Text& t) {
  require(!t.empty());
  // Going through unsigned char makes byte 0xC8 give 200, not -56 where char is signed.
  return static_cast<unsigned char>(t[0]);
}

char upper_letter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

char lower_letter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

Text upper_case(Text t) {
  to_upper_case(t);
  return t;
}

void to_upper_case(Text& t) {
  for (char& c : t) c = upper_letter(c);
}

Text trim_left(const Text& t) {
  const auto first = t.find_first_not_of(blank);
  return first == Text::npos ? Text{} : t.substr(first);
}

Text trim_right(const Text& t) {
  const auto last = t.find_last_not_of(blank);
  return last == Text::npos ? Text{} : t.substr(0, last + 1);
}

Text trim_both(const Text& t) { return trim_left(trim_right(t)); }

Text left_part(const Text& t, long n) {
  require(n >= 0);
  // substr stops at the end of the text, so n = 10 on 3 bytes returns all 3.
  return t.substr(0, static_cast<std::size_t>(n));
}

Text right_part(const Text& t, long n) {
  require(n >= 0);
  const auto size = t.size();
  const auto count = static_cast<std::size_t>(n);
  // Comparing first keeps size - count from wrapping below zero; 5 bytes with n = 2 copy from
  // index 3.
  return count >= size ? t : t.substr(size - count);
}

Text middle_part(const Text& t, long start, long n) {
  require(start >= 1 && n >= 0);
  const auto from = static_cast<std::size_t>(start - 1);
  // substr throws std::out_of_range for an index past the end, so a start beyond the text gives an
  // empty one here.
  if (from >= t.size()) return {};
  return t.substr(from, static_cast<std::size_t>(n));
}

Text middle_part(const Text& t, long start) {
  require(start >= 1);
  const auto from = static_cast<std::size_t>(start - 1);
  if (from >= t.size()) return {};
  return t.substr(from);
}

long find_text(const Text& t, const Text& p) {
  // An empty p would otherwise be found at index 0 and give 1, as it does in a non-empty t.
  if (t.empty()) return 0;
  const auto at = t.find(p);
  return at == Text::npos ? 0 : static_cast<long>(at) + 1;
}

// A byte outside 0..255 or a result beyond the text limit cannot be a text.
Text repeat_char(long n, int code) {
  require(n >= 0 && n <= max_text_length && code >= 0 && code <= 255);
  return Text(static_cast<std::size_t>(n), static_cast<char>(code));
}

Text join(const Text& a, const Text& b) {
  require(a.size() + b.size() <= static_cast<std::size_t>(max_text_length));
  return a + b;
}

namespace {

// Space, tab, line feed, vertical tab, form feed and carriage return.
bool is_word_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::vector<Text> words_of(const Text& t) {
  std::vector<Text> words;
  words.reserve(8);  // the notes hold a few words: room made once
  const std::size_t n = t.size();
  for (std::size_t at = 0;;) {
    while (at < n && is_word_blank(t[at])) ++at;
    // Tested after the blanks are skipped, so trailing blanks add no empty word.
    if (at == n) return words;
    std::size_t end = at;
    while (end < n && !is_word_blank(t[end])) ++end;
    words.emplace_back(t, at, end - at);
    at = end;
  }
}

bool is_digits(const Text& t, std::size_t most) {
  // all_of is true for an empty range, hence the separate emptiness test.
  return !t.empty() && t.size() <= most &&
         std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace kestrin
