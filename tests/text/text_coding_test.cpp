/*
 * Checks how bytes are judged to be UTF-8 or not, which character is the first that code page 437
 * lacks, and how text converts between the two encodings. A table of byte strings goes through
 * survey_utf8 in pieces of several sizes, with one Utf8Survey carrying the state from call to
 * call. The other tests feed a Utf8Decoder byte by byte and append a result only when it is not
 * negative.
 */
#include "text/text_coding.h"

#include <gtest/gtest.h>

#include <string>

#include "text/code_page_437.h"

namespace kestrin {
namespace {

struct SurveyCase {
  const char* what;
  std::string bytes;
  bool utf8;
  // Counted from 1, with 0 for no lacking character. In a case that is not UTF-8, 0 also leaves
  // the survey's line and character unchecked.
  long lacking_line;
  char32_t lacking;
};

Utf8Survey survey_of(const std::string& bytes, size_t piece) {
  Utf8Survey survey;
  // A piece of 0 would never advance. Empty bytes make no call, so that case tests a fresh survey;
  // substr shortens the last piece by itself.
  for (size_t at = 0; at < bytes.size(); at += piece) {
    survey_utf8(survey, std::string_view(bytes).substr(at, piece));
  }
  return survey;
}

TEST(TextCoding, AFileIsUtf8WhenValidWithAMultiByteCharacter) {
  const SurveyCase cases[] = {
      {"ASCII alone", "TOP\r\n2\r\n", false, 0, 0},
      {"empty", "", false, 0, 0},
      {"box drawing and an umlaut", "\xe2\x94\x80\xe2\x94\xbc K\xc3\xa4se\n", true, 0, 0},
      {"code page 437 bytes", "\xc4\xc5 K\x84se\r\n", false, 0, 0},
      {"overlong slash", "a\xc0\xaf", false, 0, 0},
      {"surrogate", "\xed\xa0\x80", false, 0, 0},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", false, 0, 0},
      {"a lead byte without its continuation", "\xc3 x", false, 0, 0},
      {"a sequence cut by the file's end", "ok \xe2\x94", false, 0, 0},
      {"a stray continuation byte", "\x80", false, 0, 0},
      {"an arrow on line 3 of mixed line ends", "a\r\nb\nc \xe2\x86\x92\r\n", true, 3, 0x2192},
      {"LF CR ends two lines", "a\n\r\xe2\x86\x92", true, 3, 0x2192},
      {"the first lacking character counts", "\xe2\x80\x94\n\xf0\x9f\x98\x80", true, 1, 0x2014},
      {"the glyph of CR is no character of the file", "\xe2\x99\xaa", true, 1, 0x266A},
      {"a lacking character, then a byte that is no UTF-8", "\xe2\x80\x94\n\xff", false, 1,
       0x2014},
      {"the byte 26 ends the file before a byte that is no UTF-8", "\xc3\xa9\x1a\xff", true, 0, 0},
      {"a byte order mark alone makes the file UTF-8", "\xef\xbb\xbf-MCmecca", true, 0, 0},
      {"a byte order mark later is a character", "x\xef\xbb\xbf", true, 1, 0xFEFF},
      // Runs of plain ASCII longer than a machine word, with the bytes that
      // end them in every place within a word.
      {"long lines with tabs before a lacking character",
       "a plain line of text\r\nanother\tline with a tab in it\n\rmore plain text \xe2\x80\x94", true,
       4, 0x2014},
      {"the byte 26 after a long run ends the file", "\xc3\xa9 0123456789abcdefghij\x1a\xff", true,
       0, 0},
      {"a byte that is no UTF-8 after a long run", "0123456789abcdefghij\xff\xe2\x80\x94", false, 0,
       0},
      {"a character after a long run and inside the next word", "0123456789abcdefghijk\xe2\x80\x94z",
       true, 1, 0x2014},
  };
  for (const SurveyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Pieces of 1 cut every multi-byte sequence, pieces of 2 split E2 94 80 after 94, and 1000
    // exceeds the longest case, so it goes in whole.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{1000}}) {
      const Utf8Survey survey = survey_of(c.bytes, piece);
      EXPECT_EQ(is_utf8(survey), c.utf8) << "in pieces of " << piece;
      if (c.lacking_line != 0 || c.utf8) {
        EXPECT_EQ(survey.lacking_line, c.lacking_line);
        EXPECT_EQ(survey.lacking, c.lacking);
      }
    }
  }
}

TEST(TextCoding, EveryCharacterOfTheUpperHalfComesBackAsItsByte) {
  std::string utf8, pc;
  // An int counter can reach 256 and end the loop; an unsigned char would wrap from 0xFF to 0.
  for (int b = 0x80; b <= 0xFF; ++b) {
    utf8 += cp437_to_utf8(static_cast<unsigned char>(b));
    pc += static_cast<char>(b);
  }
  Utf8Survey survey;
  survey_utf8(survey, utf8);
  EXPECT_TRUE(is_utf8(survey));
  EXPECT_EQ(survey.lacking_line, 0);
  Utf8Decoder decoder;
  std::string read;
  for (const char ch : utf8) {
    const int b = take_utf8_byte(decoder, static_cast<unsigned char>(ch));
    if (b >= 0) read += static_cast<char>(b);
  }
  EXPECT_EQ(read, pc);
  EXPECT_EQ(utf8_of_pc_text("caf" + std::string(1, '\x82') + "/x"), "caf\xc3\xa9/x");
  EXPECT_EQ(cp437_byte_of(U'A'), -1) << "ASCII is no character of the upper half";
  EXPECT_EQ(cp437_byte_of(0x263A), -1) << "the glyph of byte 1";
}

TEST(TextCoding, ACharacterTheSurveyDidNotSeeReadsAsAQuestionMark) {
  Utf8Decoder decoder;
  std::string read;
  // The arrow's three bytes give one question mark, and the stray 80 gives another. C3 is cut
  // short by x and leaves no mark of its own, so only x follows the second bar.
  for (const char ch : std::string("\xe2\x86\x92|\x80|\xc3x")) {
    const int b = take_utf8_byte(decoder, static_cast<unsigned char>(ch));
    if (b >= 0) read += static_cast<char>(b);
  }
  EXPECT_EQ(read, "?|?|x");
}

}  // namespace
}  // namespace kestrin
