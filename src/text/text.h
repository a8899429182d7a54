// Texts: byte strings of 0 to 32767 bytes in the PC character set, compared
// for equality only. Positions are 1-based; an argument outside an
// operation's limits, or a join longer than the text limit, fails with
// error 5.
#pragma once

#include <string>
#include <vector>

namespace kestrin {

using Text = std::string;

constexpr long max_text_length = 32767;

long length_of(const Text& t);
Text char_of(long code);
int code_of(const Text& t);
// Only a to z and A to Z have a case; every other byte stays as it is.
char upper_letter(char c);
char lower_letter(char c);
Text upper_case(Text t);
// The same in place, where the text's room is to be kept.
void to_upper_case(Text& t);
Text trim_left(const Text& t);
Text trim_right(const Text& t);
Text trim_both(const Text& t);
Text left_part(const Text& t, long n);
Text right_part(const Text& t, long n);
Text middle_part(const Text& t, long start, long n);
// From position start (1 when omitted) to the end.
Text middle_part(const Text& t, long start);
long find_text(const Text& t, const Text& p);
Text repeat_char(long n, int code);
Text join(const Text& a, const Text& b);
// The words of a text between runs of blanks (spaces, tabs, line ends), as
// the program's own notes in its files are written.
std::vector<Text> words_of(const Text& t);
// Whether the text is 1 to `most` decimal digits and nothing else, as the
// counts of those notes are written.
bool is_digits(const Text& t, std::size_t most);

}  // namespace kestrin
