/*
 * Drives a Console through its free functions and checks the cells, the cursor and the exact bytes
 * written. A pipe takes the place of the outside world: as live_fd it shows what a terminal is
 * sent at each operation, as record_fd what goes into the record, where rows arrive as they scroll
 * off and the rest comes from finish_console. Further tests cover the code page 437 conversions,
 * the choices console_for makes from descriptors and environment, and the placing of failure
 * reports.
 */
#include "system/console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "text/code_page_437.h"
#include "text/error.h"

namespace kestrin {
namespace {

// Takes row and column from 1, as locate does, while the cells are indexed from 0. There is no
// range check, so a test must stay within 25 rows and 80 columns.
const Cell& cell(const Console& c, int row, int column) { return c.cells[row - 1][column - 1]; }

void expect_cursor(const Console& c, int row, int column) {
  EXPECT_EQ(c.row, row);
  EXPECT_EQ(c.column, column);
}

// A console mirrored onto a pipe, so a test reads exactly what a terminal
// would be sent.
struct LiveConsole {
  Console c;
  int read_end = -1;

  LiveConsole() {
    int ends[2];
    // Without O_NONBLOCK the read in sent() would wait for more once the pipe is empty, since the
    // write end stays open in this same process. With it the read gives -1 and the loop ends.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
    read_end = ends[0];
    c.live_fd = ends[1];
  }
  ~LiveConsole() {
    close(read_end);
    close(c.live_fd);
  }
  // What was sent since the last call.
  std::string sent() {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(read_end, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
  }
};

// A console whose record goes into a pipe.
struct RecordedConsole {
  Console c;
  int read_end = -1;

  RecordedConsole() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
    read_end = ends[0];
    c.record_fd = ends[1];
  }
  ~RecordedConsole() {
    close(read_end);
    close(c.record_fd);
  }
  // Drains the pipe, so a second call returns just what was written after the first. Tests use
  // this to tell rows recorded while scrolling from those finish_console adds.
  std::string recorded() {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(read_end, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
  }
};

// What finish_console writes as the end of a record.
std::string finished_output(Console& c) {
  RecordedConsole recorded;
  // The descriptor is only lent: recorded still owns it and closes it on return. That is why c
  // goes back to -1 afterwards, or it would keep the number of a closed descriptor. A record_fd
  // that c had before is not restored.
  c.record_fd = recorded.c.record_fd;
  finish_console(c);
  c.record_fd = -1;
  return recorded.recorded();
}

// Matches sequences that end in m after digits and semicolons, such as ESC[94;47m or the reset
// ESC[0m. Clearing the screen, ESC[2J, and showing the cursor, ESC[?25h, do not match.
bool has_colour_sequence(const std::string& bytes) {
  return std::regex_search(bytes, std::regex("\x1b\\[[0-9;]*m"));
}

TEST(ConsoleModel, WritingIntoColumn80WrapsOnlyWithTheNextByte) {
  Console c;
  put_text(c, std::string(80, 'a'));
  expect_cursor(c, 1, 80);
  EXPECT_TRUE(c.pending_wrap);
  EXPECT_EQ(row_text(c, 2), "");
  put_text(c, "b");
  EXPECT_EQ(cell(c, 2, 1).ch, 'b');
  expect_cursor(c, 2, 2);
  EXPECT_FALSE(c.pending_wrap);
}

TEST(ConsoleModel, FullRowsEndedByLineBreaksFillExactly) {
  Console c;
  for (int r = 1; r <= 5; ++r) {
    put_text(c, std::string(80, static_cast<char>('0' + r)));
    // The full row has left a wrap pending, and the break must use it up rather than add to it. If
    // both counted, a blank row would stand between the digits and the cursor would not end on row
    // 6.
    put_line_break(c);
  }
  for (int r = 1; r <= 5; ++r)
    EXPECT_EQ(row_text(c, r), std::string(80, static_cast<char>('0' + r)));
  EXPECT_EQ(row_text(c, 6), "");
  expect_cursor(c, 6, 1);
}

TEST(ConsoleModel, LocateClearsAPendingWrap) {
  Console c;
  put_text(c, std::string(80, 'a'));
  // The wrap is pending from row 1. Were it still in force after the move, x would go to the start
  // of a further row instead of row 3, column 5.
  locate(c, 3, 5);
  put_text(c, "x");
  EXPECT_EQ(cell(c, 3, 5).ch, 'x');
  EXPECT_EQ(row_text(c, 2), "");
  expect_cursor(c, 3, 6);
}

TEST(ConsoleModel, LocateOutsideTheScreenFailsWith5AndMovesNothing) {
  // One step past each edge of the 25 by 80 screen, and a pair with both values negative. Each
  // pair gets a fresh console at 4,7, so a cursor moved by one failure cannot hide another.
  const std::pair<int, int> outside[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}};
  for (const auto& [row, column] : outside) {
    Console c;
    locate(c, 4, 7);
    try {
      locate(c, row, column);
      ADD_FAILURE() << row << "," << column << " was accepted";
    } catch (const RunError& e) {
      EXPECT_EQ(e.number, err::illegal_function_call);
    }
    expect_cursor(c, 4, 7);
  }
}

TEST(ConsoleModel, LineBreakOnRow25ScrollsUpOneRowInTheCurrentColour) {
  Console c;
  for (int r = 1; r <= screen_rows; ++r) {
    // Rows are reached by locate, not by line breaks, so nothing scrolls while the screen is
    // filled and the single break below is the only scroll.
    locate(c, r, 1);
    put_text(c, "row " + std::to_string(r));
  }
  set_colour(c, 2, 1);
  put_line_break(c);
  EXPECT_EQ(row_text(c, 1), "row 2");
  EXPECT_EQ(row_text(c, 24), "row 25");
  EXPECT_EQ(row_text(c, 25), "");
  EXPECT_EQ(cell(c, 25, 40).fg, 2);
  EXPECT_EQ(cell(c, 25, 40).bg, 1);
  EXPECT_EQ(cell(c, 24, 1).fg, 7) << "the scrolled rows keep their colours";
  expect_cursor(c, 25, 1);
}

TEST(ConsoleModel, RowsAboveTheScrollRegionNeverMove) {
  Console c;
  for (int r = 1; r <= screen_rows; ++r) {
    locate(c, r, 1);
    put_text(c, "row " + std::to_string(r));
  }
  set_scroll_region(c, 6);
  // The cursor is still on row 25, so this scrolls rows 6 to 25 once and row 7 comes to row 6. The
  // wrap after x scrolls them again: row 8 is then on row 6, row 25 on row 23, the x on row 24 and
  // the y on row 25.
  put_line_break(c);
  locate(c, 25, 80);
  put_text(c, "xy");  // the wrap scrolls as well
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(row_text(c, r), "row " + std::to_string(r));
  EXPECT_EQ(row_text(c, 6), "row 8");
  EXPECT_EQ(row_text(c, 23), "row 25");
  EXPECT_EQ(row_text(c, 24), std::string(79, ' ') + "x");
  EXPECT_EQ(row_text(c, 25), "y");
}

TEST(ConsoleModel, PendingWrapOnRow25ScrollsBeforeTheNextByte) {
  Console c;
  locate(c, 25, 80);
  put_text(c, "xy");
  EXPECT_EQ(cell(c, 24, 80).ch, 'x');
  EXPECT_EQ(cell(c, 25, 1).ch, 'y');
  expect_cursor(c, 25, 2);
}

TEST(ConsoleModel, ClearScreenFillsBlanksInTheCurrentColourAndHomes) {
  Console c;
  // A full row leaves a wrap pending, which clear_screen has to drop along with the text.
  // Otherwise the next byte would land on row 2 of the empty screen.
  put_text(c, std::string(80, 'a'));
  set_colour(c, 1, 7);
  clear_screen(c);
  for (int r = 1; r <= screen_rows; ++r) {
    for (int col = 1; col <= screen_columns; ++col) {
      const Cell& got = cell(c, r, col);
      ASSERT_EQ(got.ch, ' ');
      ASSERT_EQ(got.fg, 1);
      ASSERT_EQ(got.bg, 7);
    }
  }
  expect_cursor(c, 1, 1);
  EXPECT_FALSE(c.pending_wrap);
}

TEST(ConsoleModel, CellsTakeTheColourCurrentWhenWritten) {
  Console c;
  put_text(c, "a");
  set_colour(c, 15, 0);
  put_text(c, "b");
  set_colour(c, 11, 7);
  put_text(c, "c");
  EXPECT_EQ(cell(c, 1, 1).fg, 7);
  EXPECT_EQ(cell(c, 1, 1).bg, 0);
  EXPECT_EQ(cell(c, 1, 2).fg, 15);
  EXPECT_EQ(cell(c, 1, 3).fg, 11);
  EXPECT_EQ(cell(c, 1, 3).bg, 7);
}

TEST(ConsoleModel, TextBytesAreNeverInterpreted) {
  Console c;
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // All seven bytes take a cell, so the cursor stands in column 8.
  put_text(c, std::string("a\r\n\tb\0c", 7));
  EXPECT_EQ(row_text(c, 1), std::string("a\r\n\tb\0c", 7));
  expect_cursor(c, 1, 8);
}

struct ChildOutputCase {
  std::string bytes;
  std::vector<std::string> rows;  // rows from 1; the rest stay blank
  int row, column;                // cursor afterwards
};

TEST(ConsoleModel, ChildOutputObeysLineFeedCarriageReturnAndTab) {
  const std::string full(80, 'x');
  // Tab stops are columns 1, 9, 17 and so on: after "a" the tab goes to 9, after eight digits to
  // 17. From column 78 the next stop would be 81, so the cursor stops at 80 and z is written
  // there. After a full row the wrap is pending: a tab leaves it so and z starts row 2, a carriage
  // return cancels it and y overwrites column 1, a line feed moves down just one row. Escape and
  // bell are stored like letters.
  const ChildOutputCase cases[] = {
      {"one\ntwo\n", {"one", "two"}, 3, 1},
      {"ab\rX", {"Xb"}, 1, 2},
      {"a\tb", {"a       b"}, 1, 10},
      {"12345678\tb", {"12345678        b"}, 1, 18},
      {std::string(77, 'x') + "\tz", {std::string(77, 'x') + "  z"}, 1, 80},
      {std::string(79, 'x') + "\t\tz", {std::string(79, 'x') + "z"}, 1, 80},
      {full + "\tz", {full, "z"}, 2, 2},
      {full + "\ry", {"y" + full.substr(1)}, 1, 2},
      {full + "\ny", {full, "y"}, 2, 2},
      {"\x1b[1mA\a", {"\x1b[1mA\a"}, 1, 7},
  };
  for (const ChildOutputCase& k : cases) {
    SCOPED_TRACE(k.bytes);
    Console c;
    put_child_output(c, k.bytes);
    for (int r = 1; r <= screen_rows; ++r) {
      // Rows the case does not list must be blank, so output that strays to a later row fails too.
      const std::string want = r <= static_cast<int>(k.rows.size()) ? k.rows[r - 1] : "";
      EXPECT_EQ(row_text(c, r), want) << "row " << r;
    }
    expect_cursor(c, k.row, k.column);
  }
}

TEST(Transcript, RowsUpToTheLastNonBlankOneWithoutTrailingBlanks) {
  Console c;
  EXPECT_EQ(transcript(c), "");
  put_text(c, "  a  ");
  locate(c, 3, 80);
  put_text(c, "b");
  set_colour(c, 0, 7);
  locate(c, 5, 1);
  put_text(c, std::string(80, ' '));  // coloured blanks are still blank
  // Row 2 becomes an empty line and the 79 blanks before b are kept. What goes is the blanks at
  // the end of a row and the rows after the last one with text, here row 3.
  EXPECT_EQ(transcript(c), "  a\n\n" + std::string(79, ' ') + "b\n");
}

TEST(Transcript, FinishOffATerminalWritesOnlyTheTranscript) {
  Console c;
  clear_screen(c);
  hide_cursor(c);
  set_colour(c, 9, 7);
  locate(c, 2, 3);
  put_text(c, "hello  ");
  put_line_break(c);
  put_child_output(c, "out\tput\r\n");
  // Clearing, hiding the cursor and the colour leave no bytes here. Row 1 was never written but
  // stands above the text, so it gives an empty line. The tab has become cells: "out" and five
  // blanks up to column 9.
  EXPECT_EQ(finished_output(c), "\n  hello\nout     put\n");
}

TEST(Transcript, Utf8ShowsTheFrameAsBoxDrawingAndAsciiOtherwise) {
  for (bool utf8 : {true, false}) {
    Console c;
    c.utf8 = utf8;
    put_text(c, "\xDA\xC4\xBF");
    put_line_break(c);
    // The escape byte comes out as an arrow or a question mark, and the "[1m" after it is plain
    // text, so data cannot start a control sequence in the record.
    put_text(c, "\xB3\x01\xB3\x1b[1m\x82");
    put_line_break(c);
    put_text(c, "\xC0\xC4\xD9");
    const std::string want =
        utf8 ? "┌─┐\n│☺│←[1mé\n└─┘\n" : "+-+\n|?|?[1m?\n+-+\n";
    EXPECT_EQ(finished_output(c), want);
  }
}

TEST(Transcript, LongRunsOfGlyphsAndPlainTextComeOutWhole) {
  const auto repeated = [](const std::string& glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
  };
  for (bool utf8 : {true, false}) {
    Console c;
    c.utf8 = utf8;
    put_text(c, std::string(80, '\xC4'));
    put_line_break(c);
    // These are 2 + 45 + 2 + 1 + 33 = 83 cells, so the last three bars stand on the next row. The
    // record still has them in the same line, since that row only goes on with it.
    put_text(c, "ab" + std::string(45, '\xCD') + "cd\x01" + std::string(33, '\xB3'));
    const std::string want =
        utf8 ? repeated("─", 80) + "\n" + "ab" + repeated("═", 45) + "cd☺" + repeated("│", 33) + "\n"
             : std::string(80, '-') + "\n" + "ab" + std::string(45, '-') + "cd?" +
                   std::string(33, '|') + "\n";
    EXPECT_EQ(finished_output(c), want);
  }
}

TEST(Record, HeadingThenEveryRowThatScrolledOffThenTheFinalScreen) {
  RecordedConsole r;
  begin_record(r.c, "2026-03-14 21:30:02 kestrin KESTRIN.CFG");
  for (int row = 1; row <= 5; ++row) {
    put_text(r.c, "top " + std::to_string(row));
    put_line_break(r.c);
  }
  set_scroll_region(r.c, 6);
  std::string output;
  for (int n = 1; n <= 30; ++n) output += "line " + std::to_string(n) + "\n";
  put_child_output(r.c, output);
  // Rows 6 to 25 hold 20 lines; each further line feed scrolls one off.
  std::string want = "2026-03-14 21:30:02 kestrin KESTRIN.CFG\n";
  for (int n = 1; n <= 11; ++n) want += "line " + std::to_string(n) + "\n";
  EXPECT_EQ(r.recorded(), want) << "written as they scroll off";
  finish_console(r.c);
  want.clear();
  for (int row = 1; row <= 5; ++row) want += "top " + std::to_string(row) + "\n";
  for (int n = 12; n <= 30; ++n) want += "line " + std::to_string(n) + "\n";
  EXPECT_EQ(r.recorded(), want);
}

TEST(Record, ScrolledRowsAreWrittenLikeTheScreen) {
  for (bool utf8 : {true, false}) {
    RecordedConsole r;
    r.c.utf8 = utf8;
    put_text(r.c, "\xDA\x1b[2J\xC4  ");
    // A break on row 25 pushes out row 1, the one just written. It loses its two blanks at the
    // end, as a row of the final screen would.
    locate(r.c, 25, 1);
    put_line_break(r.c);
    EXPECT_EQ(r.recorded(), utf8 ? "┌←[2J─\n" : "+?[2J-\n");
  }
}

TEST(Record, HeadingKeepsNoControlBytesAndAsciiOutsideUtf8) {
  // The heading is UTF-8, not code page 437 like the cells. Its ü is two bytes, which make one
  // letter in UTF-8 and two question marks otherwise. Escape, delete and tab become a question
  // mark in both.
  const std::string heading = "2026-03-14 21:30:02 kestrin M\xC3\xBCller.cfg \x1b[2J\x7F\t";
  for (bool utf8 : {true, false}) {
    RecordedConsole r;
    r.c.utf8 = utf8;
    begin_record(r.c, heading);
    EXPECT_EQ(r.recorded(), utf8 ? "2026-03-14 21:30:02 kestrin Müller.cfg ?[2J??\n"
                                 : "2026-03-14 21:30:02 kestrin M??ller.cfg ?[2J??\n");
  }
}

TEST(Record, NothingIsRecordedWithoutARecord) {
  LiveConsole live;
  begin_record(live.c, "heading");
  locate(live.c, 25, 1);
  live.sent();
  put_line_break(live.c);
  EXPECT_EQ(live.sent().find("heading"), std::string::npos);
}

// Decodes one UTF-8 sequence; -1 when the bytes are not exactly one code point.
long single_code_point(const std::string& s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() == 1 && b(0) < 0x80) return b(0);
  if (s.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) {
    const long u = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    // Refuses a code point spelled with more bytes than it needs: C1 81 would give 65, which has a
    // one-byte form. The three-byte branch does the same below 0x800. A proper one is E2 94 80,
    // which gives 0x2000 + 0x500 + 0 = 0x2500, the horizontal frame line.
    return u >= 0x80 ? u : -1;
  }
  if (s.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
    const long u = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return u >= 0x800 ? u : -1;
  }
  // Sequences of four bytes end up here as well, and so does an empty string. The caller then
  // fails on its lower bound of 0x20.
  return -1;
}

TEST(CodePage437, EveryByteIsOneDistinctPrintableCharacter) {
  std::set<long> seen;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const long u = single_code_point(cp437_to_utf8(static_cast<unsigned char>(b)));
    ASSERT_GE(u, 0x20) << "must be valid UTF-8 and no control character";
    // Delete and the range 0x80 to 0x9F are control characters too, which a terminal may act on.
    EXPECT_FALSE(u >= 0x7F && u < 0xA0);
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(u, b);
    }
    // Byte 0 is shown as a blank and so shares its glyph with 0x20. It is the one byte left out of
    // the test for distinct glyphs.
    if (b != 0) {
      EXPECT_TRUE(seen.insert(u).second) << "shared glyph";
    }
  }
}

TEST(CodePage437, TheUtf8FormIsTheSameAppendedOrWrittenInPlace) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<unsigned char>(b);
    std::string appended = "x";
    append_cp437_utf8(appended, byte);
    EXPECT_EQ(appended, "x" + cp437_to_utf8(byte));
    // One byte longer than the longest form. The fourth is a guard that must still be '-'
    // afterwards, so callers can rely on three bytes of room per character.
    char written[4] = {'-', '-', '-', '-'};
    char* end = write_cp437_utf8(written, byte);
    EXPECT_EQ(std::string(written, static_cast<size_t>(end - written)), cp437_to_utf8(byte));
    EXPECT_EQ(written[3], '-') << "three bytes at most";
  }
}

TEST(CodePage437, AsciiFormsAreFrameCharactersOrAQuestionMark) {
  const std::pair<unsigned char, char> forms[] = {
      {'A', 'A'},  {' ', ' '},  {'~', '~'},  {0x00, ' '}, {0x01, '?'}, {0x1B, '?'},
      {0x7F, '?'}, {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'}, {0xDA, '+'},
      {0xBF, '+'}, {0xC0, '+'}, {0xD9, '+'}, {0xC5, '+'}, {0xC9, '+'}, {0xB4, '+'},
      {0xB2, '?'}, {0xDB, '?'}, {0x82, '?'}, {0xE1, '?'}, {0xFF, '?'},
  };
  for (const auto& [byte, form] : forms) EXPECT_EQ(cp437_to_ascii(byte), form) << int(byte);
  // The table above covers chosen bytes; this pass makes sure that no byte at all gives a control
  // character or one outside ASCII.
  for (int b = 0; b < 256; ++b) {
    const char form = cp437_to_ascii(static_cast<unsigned char>(b));
    EXPECT_TRUE(form >= 0x20 && form < 0x7F) << b;
  }
}

TEST(CodePage437, KnownGlyphs) {
  const std::pair<unsigned char, const char*> glyphs[] = {
      {0x00, " "}, {0x01, "☺"}, {0x1B, "←"}, {0x7F, "⌂"},      {0x80, "Ç"}, {0x9E, "₧"},
      {0xB0, "░"}, {0xB3, "│"}, {0xBF, "┐"}, {0xC0, "└"},      {0xC4, "─"}, {0xD9, "┘"},
      {0xDA, "┌"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& [byte, utf8] : glyphs) EXPECT_EQ(cp437_to_utf8(byte), utf8) << int(byte);
}

struct MirrorCase {
  const char* what;
  std::function<void(Console&)> operation;
  std::string sent;
};

TEST(LiveMirror, EachOperationIsSentAtOnce) {
  // The colour is not sent until something needs it, so the first text on a fresh console is
  // preceded by 37;40, the default 7 on 0. A tab is sent as a cursor move, since the model decides
  // where it stops: after "c" it goes to 1;9. To scroll, the region is set, a line feed is sent on
  // row 25 and the region is lifted; as setting or lifting it moves a terminal's cursor, a
  // position follows each time.
  const MirrorCase cases[] = {
      {"clear", [](Console& c) { clear_screen(c); }, "\x1b[37;40m\x1b[2J\x1b[H"},
      {"locate", [](Console& c) { locate(c, 3, 11); }, "\x1b[3;11H"},
      {"colour", [](Console& c) { set_colour(c, 9, 7); }, "\x1b[94;47m"},
      {"hide", [](Console& c) { hide_cursor(c); }, "\x1b[?25l"},
      {"text", [](Console& c) { put_text(c, "Hi"); }, "\x1b[37;40mHi"},
      {"line break", [](Console& c) { put_line_break(c); }, "\x1b[2;1H"},
      {"child output", [](Console& c) { put_child_output(c, "ab\rc\td\n"); },
       "\x1b[37;40mab\rc\x1b[1;9Hd\x1b[2;1H"},
      {"wrap", [](Console& c) { put_text(c, std::string(80, 'a') + "b"); },
       "\x1b[37;40m" + std::string(80, 'a') + "\x1b[2;1Hb"},
      {"scroll",
       [](Console& c) {
         locate(c, 25, 1);
         put_line_break(c);
       },
       "\x1b[25;1H\x1b[37;40m\x1b[1;25r\x1b[25;1H\n\x1b[r\x1b[25;1H"},
      {"scroll below the fixed rows",
       [](Console& c) {
         set_scroll_region(c, 6);
         locate(c, 25, 1);
         put_line_break(c);
       },
       "\x1b[25;1H\x1b[37;40m\x1b[6;25r\x1b[25;1H\n\x1b[r\x1b[25;1H"},
      {"finish", [](Console& c) { finish_console(c); }, "\x1b[1;1H\x1b[0m\x1b[?25h"},
  };
  for (const MirrorCase& k : cases) {
    SCOPED_TRACE(k.what);
    // A new console for each case, since the colour already sent would otherwise change what the
    // next case sends.
    LiveConsole live;
    k.operation(live.c);
    EXPECT_EQ(live.sent(), k.sent);
  }
}

TEST(LiveMirror, FinishLeavesTheCursorInColumn1BelowTheLastRowWritten) {
  const std::pair<int, std::string> cases[] = {
      {7, "\x1b[7;1H\n"}, {5, "\x1b[5;1H\n"}, {25, "\x1b[25;1H\n"}};
  for (const auto& [last_row, cursor] : cases) {
    SCOPED_TRACE(last_row);
    LiveConsole live;
    locate(live.c, last_row, 40);
    put_text(live.c, "x");
    locate(live.c, 3, 11);  // wherever the run left the cursor
    put_line_break(live.c);
    // Drops the bytes of the set-up, so that the comparison below sees those of finish_console
    // alone.
    live.sent();
    // Goes by the last row with text, not by the cursor, which is on row 4 here. The line feed
    // then leads to the row below, and from row 25 it makes the terminal scroll.
    finish_console(live.c);
    EXPECT_EQ(live.sent(), cursor + "\x1b[0m\x1b[?25h");
  }
}

TEST(LiveMirror, WithoutColoursNoOperationSendsAColourSequence) {
  LiveConsole live;
  live.c.colours = false;
  clear_screen(live.c);
  set_colour(live.c, 11, 7);
  put_text(live.c, "text");
  put_child_output(live.c, "child\n");
  set_scroll_region(live.c, 6);
  locate(live.c, 25, 1);
  put_line_break(live.c);
  finish_console(live.c);
  // Read once after all the operations, so the search covers the whole of what was sent, the reset
  // at the end included.
  const std::string sent = live.sent();
  EXPECT_FALSE(has_colour_sequence(sent)) << sent;
  EXPECT_NE(sent.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(sent.find("text"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[?25h"), std::string::npos);
  EXPECT_EQ(live.c.cells[0][0].fg, 11) << "the model keeps its colours";
}

TEST(LiveMirror, SixteenColoursInAnsiOrder) {
  // PC colour n: foreground and background SGR codes.
  const int codes[16][2] = {{30, 40},  {34, 44},  {32, 42},  {36, 46},  {31, 41},  {35, 45},
                            {33, 43},  {37, 47},  {90, 100}, {94, 104}, {92, 102}, {96, 106},
                            {91, 101}, {95, 105}, {93, 103}, {97, 107}};
  LiveConsole live;
  for (int n = 0; n < 16; ++n) {
    // Pairing n with 15 - n brings each colour up once as foreground and once as background. For n
    // = 1 the codes are 34 and 103: blue on bright yellow. PC colours have blue at 1 and red at 4,
    // ANSI the other way round, so adding n to 30 would not do.
    set_colour(live.c, n, 15 - n);
    EXPECT_EQ(live.sent(),
              "\x1b[" + std::to_string(codes[n][0]) + ";" + std::to_string(codes[15 - n][1]) + "m")
        << "colour " << n;
  }
}

TEST(LiveMirror, FinishRestoresTheTerminalAndWritesNoTranscript) {
  LiveConsole live;
  put_text(live.c, "abc");
  live.sent();
  // The console now has both a terminal and a record descriptor, and the terminal decides: nothing
  // goes into the record, since the screen itself is still there to be read.
  const std::string transcript_fd_output = finished_output(live.c);
  EXPECT_EQ(transcript_fd_output, "");
  EXPECT_EQ(live.sent(), "\x1b[1;1H\n\x1b[0m\x1b[?25h");
}

TEST(LiveMirror, Utf8TerminalGetsBoxDrawing) {
  LiveConsole live;
  live.c.utf8 = true;
  put_text(live.c, "\xDA\xC4\x1b\xBF");
  EXPECT_EQ(live.sent(), "\x1b[37;40m┌─←┐");
}

TEST(LiveMirror, OtherTerminalsNeverGetControlBytesFromData) {
  LiveConsole live;
  // The literal is in two parts because a hex escape takes in all the hex digits after it, and b
  // is one. 0x9B is the one-byte form of ESC[ on some terminals, so it must be replaced as well as
  // the escape.
  put_text(live.c,
           "a\x1b[2J\r\n\x9b"
           "b\xDA");
  EXPECT_EQ(live.sent(), "\x1b[37;40ma?[2J???b+");
  EXPECT_EQ(cell(live.c, 1, 2).ch, 0x1B) << "the model keeps the byte";
}

using Variables = std::map<std::string, std::string>;

// The result refers to the map and does not copy it, so the map must outlive it. A temporary map
// in the call to console_for lasts until that call returns. An unset variable gives null and an
// empty one "", which the cases below tell apart.
Environment environment_of(const Variables& variables) {
  return [&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

struct LocaleCase {
  Variables variables;
  bool utf8;
};

TEST(ConsoleFor, Utf8FollowsTheLocaleWhichIsLeftAsItWas) {
  // A known start, so that the check after each call notices a console_for that leaves another
  // locale set.
  std::setlocale(LC_CTYPE, "C");
  // The first variable that is set and not empty decides, in the order LC_ALL, LC_CTYPE, LANG. So
  // LC_ALL=C wins over two UTF-8 values, while an empty LC_ALL lets LC_CTYPE speak. The charset
  // counts with or without its hyphen, in either case and before an @ modifier.
  const LocaleCase cases[] = {
      {{}, false},
      {{{"LC_ALL", "C"}}, false},
      {{{"LANG", "POSIX"}}, false},
      {{{"LC_ALL", "C.UTF-8"}}, true},
      {{{"LANG", "en_US.utf8"}}, true},
      // Named UTF-8 but not installed here: it counts all the same.
      {{{"LANG", "xx_XX.UTF-8"}}, true},
      {{{"LC_CTYPE", "de_DE.Utf-8@euro"}}, true},
      {{{"LC_ALL", "C"}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C.UTF-8"}}, false},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, true},
      {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C"}}, false},
      {{{"LANG", "de_DE.ISO-8859-1"}}, false},
  };
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  for (const LocaleCase& k : cases) {
    std::string shown;
    for (const auto& [name, value] : k.variables) shown += name + "=" + value + " ";
    SCOPED_TRACE(shown);
    const Console c = console_for(pipe_ends[1], pipe_ends[0], environment_of(k.variables));
    EXPECT_EQ(c.utf8, k.utf8);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  }
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

// The far end of a pseudo-terminal, for a console that sees a terminal.
struct PtySlave {
  int master = -1;
  int slave = -1;
  PtySlave() {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process. If a step fails, slave stays -1, which the tests check before they go on.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~PtySlave() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

struct TerminalCase {
  const char* what;
  Variables variables;
  bool terminal;  // out_fd and in_fd a terminal, else a pipe
  bool live, colours, waits_for_key;
};

TEST(ConsoleFor, DrawsOnATerminalUnlessItIsDumbAndColoursUnlessNoColor) {
  // A dumb terminal is treated like a pipe: it gets the record and no key is waited for, though
  // colours stays true. NO_COLOR counts when it is not empty, and it takes away the colours but
  // not the drawing.
  const TerminalCase cases[] = {
      {"terminal", {{"TERM", "xterm"}}, true, true, true, true},
      {"terminal without TERM", {}, true, true, true, true},
      {"NO_COLOR", {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, true, true, false, true},
      {"empty NO_COLOR", {{"TERM", "xterm"}, {"NO_COLOR", ""}}, true, true, true, true},
      {"dumb terminal", {{"TERM", "dumb"}}, true, false, true, false},
      {"pipe", {{"TERM", "xterm"}}, false, false, true, false},
  };
  for (const TerminalCase& k : cases) {
    SCOPED_TRACE(k.what);
    PtySlave pty;
    ASSERT_GE(pty.slave, 0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const int out = k.terminal ? pty.slave : pipe_ends[1];
    const int in = k.terminal ? pty.slave : pipe_ends[0];
    const Console c = console_for(out, in, environment_of(k.variables));
    // Exactly one of live_fd and record_fd is set: a console either draws or keeps a record.
    EXPECT_EQ(c.live_fd, k.live ? out : -1);
    EXPECT_EQ(c.record_fd, k.live ? -1 : out);
    EXPECT_EQ(c.key_fd, k.waits_for_key ? in : -1);
    EXPECT_EQ(c.colours, k.colours);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
  }
}

// A failure's line goes to standard error unless that is the terminal the
// console shows, where the sysop reads the cause below the panel already.
TEST(ConsoleFor, ReportsOnStandardErrorUnlessItIsTheTerminalShown) {
  PtySlave pty, other;
  ASSERT_GE(pty.slave, 0);
  ASSERT_GE(other.slave, 0);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // Another number for the same terminal, as a shell gives for 2>&1. Comparing descriptor numbers
  // would not be enough to pass, nor would asking whether standard error is a terminal, since the
  // case with the other one has to report.
  const int same_terminal = dup(pty.slave);
  const struct {
    const char* what;
    int out, err;
    const char* term;
    bool reports;
  } cases[] = {
      {"the terminal drawn on", pty.slave, same_terminal, "xterm", false},
      {"a dumb terminal showing the record", pty.slave, same_terminal, "dumb", false},
      {"a file beside a terminal", pty.slave, pipe_ends[1], "xterm", true},
      {"another terminal", pty.slave, other.slave, "xterm", true},
      {"beside a record", pipe_ends[1], pipe_ends[1], "xterm", true},
  };
  for (const auto& k : cases) {
    const Console c = console_for(k.out, pty.slave, environment_of({{"TERM", k.term}}), k.err);
    EXPECT_EQ(c.error_fd, k.reports ? k.err : -1) << k.what;
  }
  close(same_terminal);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

TEST(ReportLine, OneLineWithControlBytesShownAsQuestionMarks) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Console c;
  c.error_fd = ends[1];
  report_line(c, "open bad\nname\x1b[2J\xc3\xa9.cfg: gone");
  // With the write end closed, a report that wrote nothing makes the read below return 0 and the
  // comparison fail, instead of leaving the test waiting.
  close(ends[1]);
  char buffer[256];
  const ssize_t n = read(ends[0], buffer, sizeof buffer);
  close(ends[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0),
            "kestrin: open bad?name?[2J\xc3\xa9.cfg: gone\n");
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

// A line that went on in the next row, because it was longer than the row
// or a cause was broken at a word, is one line of the record, whether it
// scrolled off or stayed on the final screen: a long path can be pasted.
TEST(RecordLines, ALineThatGoesOnInTheNextRowIsOneLine) {
  // 10 + 100 + 18 = 128 characters, so the line fills one row and takes 48 columns of the next.
  const std::string long_line = "open /bbs/" + std::string(100, 'p') + "/callers.mec: gone";
  struct {
    const char* what;
    std::function<void(Console&)> write;
    std::string lines;
  } cases[] = {
      {"written past column 80",
       [&](Console& c) {
         put_text(c, long_line);
         put_line_break(c);
       },
       long_line + "\n"},
      {"blanks at the break are kept",
       [](Console& c) {
         // The first blank falls in column 80 and the second in column 1 of the next row. Blanks
         // at the end of a row may be cut only when the line ends there.
         put_text(c, std::string(79, 'a') + "  b");
         put_line_break(c);
       },
       std::string(79, 'a') + "  b\n"},
      {"broken at a word, the blank given back",
       [](Console& c) {
         put_text(c, "first part");
         continue_on_next_row(c, " ");
         put_text(c, "second part");
         put_line_break(c);
         put_text(c, "next line");
       },
       "first part second part\nnext line\n"},
      {"a row written anew from column 1 is a line of its own",
       [](Console& c) {
         // Four x go on to row 2, and "mine" covers just those. Writing in column 1 is what cuts
         // the tie to row 1; in the next case the y goes into column 3, and the two rows stay one
         // line.
         put_text(c, std::string(84, 'x'));
         locate(c, 2, 1);
         put_text(c, "mine");
       },
       std::string(80, 'x') + "\nmine\n"},
      {"a row written over in its middle goes on with the line",
       [](Console& c) {
         put_text(c, std::string(85, 'x'));
         locate(c, 2, 3);
         put_text(c, "y");
       },
       std::string(80, 'x') + "xxyxx\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Console c;
    k.write(c);
    EXPECT_EQ(record_lines(c), k.lines);
  }
}

TEST(RecordLines, ALineBegunInARowThatScrolledOffIsWrittenWhole) {
  RecordedConsole r;
  set_scroll_region(r.c, 24);  // two rows scroll
  locate(r.c, 24, 1);
  const std::string first(150, 's');
  put_text(r.c, first);  // rows 24 and 25
  // The break moves the first 80 characters off the screen and leaves the other 70 on row 24.
  // Writing the 80 now would split the line in the record.
  put_line_break(r.c);   // its first row scrolls off, the rest stays
  EXPECT_EQ(r.recorded(), "") << "the line waits for its end";
  const std::string second(170, 'e');  // three rows, two of them scrolling off
  put_text(r.c, second);
  put_line_break(r.c);
  EXPECT_EQ(r.recorded(), first + "\n");
  // Two rows of the second line, 160 characters, have scrolled off and 10 are left on row 24. They
  // come out together where the line ends, after the empty lines of rows 1 to 23.
  finish_console(r.c);
  EXPECT_EQ(r.recorded(), std::string(23, '\n') + second + "\n");
}

struct ReportingConsole {
  RecordedConsole r;
  ReportingConsole() {
    // Both descriptors are the same pipe, as if standard error had been sent to the record.
    // RecordedConsole closes it, once.
    r.c.error_fd = r.c.record_fd;
    r.c.reports_in_record = true;
    r.c.report_moment = "2026-03-14 21:30:02";
  }
};

// With ">>kestrin.log 2>&1" a failure's line stands with its run: after
// the final screen, before the line that says what the run did, which
// ends the record.
TEST(Record, AFailuresLineSharingTheRecordsFileStandsBeforeTheOutcome) {
  ReportingConsole shared;
  Console& c = shared.r.c;
  begin_record(c, "2026-03-14 21:30:02 kestrin");
  put_text(c, "panel");
  report_line(c, "Bad data file specified. KESTRIN.DAT: open kestrin.dat: gone");
  // The report is held back at this point. Had it been written at once, it would stand above the
  // panel, whose rows are not written before the end.
  EXPECT_EQ(shared.r.recorded(), "2026-03-14 21:30:02 kestrin\n");
  finish_console(c, "stopped: Bad data file specified.; exit status 1");
  EXPECT_EQ(shared.r.recorded(),
            "panel\n"
            "kestrin: 2026-03-14 21:30:02 Bad data file specified. KESTRIN.DAT: open kestrin.dat: "
            "gone\n"
            "stopped: Bad data file specified.; exit status 1\n");
}

TEST(Record, TheOutcomeIsWrittenInTheRecordsCharactersAndNeverOnATerminal) {
  for (bool utf8 : {true, false}) {
    RecordedConsole r;
    r.c.utf8 = utf8;
    // Unlike the heading, the outcome is in code page 437, where 0x81 is ü. Outside UTF-8 it is
    // therefore one question mark, not two.
    finish_console(r.c, "listed J\x81rgen (node 1); exit status 0");
    EXPECT_EQ(r.recorded(), utf8 ? "listed Jürgen (node 1); exit status 0\n"
                                 : "listed J?rgen (node 1); exit status 0\n");
  }
  LiveConsole live;
  finish_console(live.c, "listed Harold Becker (node 1); exit status 0");
  EXPECT_EQ(live.sent().find("listed"), std::string::npos);
}

TEST(ConsoleFor, HoldsTheReportsOnlyWhereStandardErrorIsTheRecordsFile) {
  char name[] = "/tmp/kestrin-record-XXXXXX";
  const int log = mkstemp(name);
  ASSERT_GE(log, 0);
  // Opened anew rather than duplicated, so neither the number nor the open file is shared with
  // log. The two have in common just the file itself, and that must be enough for the reports to
  // be held.
  const int same_log = open(name, O_WRONLY | O_APPEND);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const int same_pipe = dup(pipe_ends[1]);
  const struct {
    const char* what;
    int out, err;
    bool held;
  } cases[] = {
      {">>log 2>&1", log, log, true},
      {"the log opened twice", log, same_log, true},
      {"one pipe for both, as cron's mail", pipe_ends[1], same_pipe, true},
      {"standard error apart", log, pipe_ends[1], false},
  };
  for (const auto& k : cases) {
    const Console c = console_for(k.out, pipe_ends[0], environment_of({}), k.err);
    EXPECT_EQ(c.error_fd, k.err) << k.what;
    EXPECT_EQ(c.reports_in_record, k.held) << k.what;
  }
  for (int fd : {log, same_log, pipe_ends[0], pipe_ends[1], same_pipe}) close(fd);
  unlink(name);
}

}  // namespace
}  // namespace kestrin
