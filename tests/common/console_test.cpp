/*
 * Checks an in-memory text screen of 25 rows by 80 columns, the plain transcript made from it, the
 * escape sequences mirrored to a live terminal, and the table from code page 437 to UTF-8. The
 * model tests write to a Console and look at its cells, cursor and pending wrap. The mirror tests
 * set live_fd to a pipe and compare the exact bytes that come out, so a change in the order or
 * form of a sequence fails here even when the screen would look the same.
 */
#include "common/console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/code_page_437.h"
#include "common/error.h"

namespace kestrin {
namespace {

// Rows and columns count from 1, as the cursor does, while the arrays count from 0. Nothing checks
// the range, so 0 or a position past the edge reads outside the cells.
const Cell& cell(const Console& c, int row, int column) { return c.cells[row - 1][column - 1]; }

void expect_cursor(const Console& c, int row, int column) {
  EXPECT_EQ(c.row, row);
  EXPECT_EQ(c.column, column);
}

// A console mirrored onto a pipe, so a test reads exactly what a terminal
// would be sent.
struct LiveConsole {
  // Owns both pipe ends and closes them at the end, so a test must neither copy it nor put another
  // descriptor in live_fd.
  Console c;
  int read_end = -1;

  LiveConsole() {
    int ends[2];
    // Without O_NONBLOCK the read loop in sent() would hang: the write end is still open, so an
    // empty pipe gives no end of file. With it, read returns -1 and the loop ends.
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

// What finish_console writes to a file descriptor.
std::string finished_output(Console& c) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
  finish_console(c, ends[1]);
  // Closed before reading, so that the loop ends at end of file. Nobody reads while finish_console
  // runs, so its output has to fit in the pipe's buffer.
  close(ends[1]);
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  close(ends[0]);
  return bytes;
}

// The 80th byte leaves the cursor on column 80 with the wrap only noted. The 81st goes to row 2,
// column 1, and leaves the cursor on column 2.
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

// A line break uses up the pending wrap instead of adding to it. If both moved the cursor down, a
// blank row would follow each full one.
TEST(ConsoleModel, FullRowsEndedByLineBreaksFillExactly) {
  Console c;
  for (int r = 1; r <= 5; ++r) {
    put_text(c, std::string(80, static_cast<char>('0' + r)));
    put_line_break(c);
  }
  for (int r = 1; r <= 5; ++r)
    EXPECT_EQ(row_text(c, r), std::string(80, static_cast<char>('0' + r)));
  EXPECT_EQ(row_text(c, 6), "");
  expect_cursor(c, 6, 1);
}

// A wrap still pending after locate would carry the x away from row 3, column 5.
TEST(ConsoleModel, LocateClearsAPendingWrap) {
  Console c;
  put_text(c, std::string(80, 'a'));
  locate(c, 3, 5);
  put_text(c, "x");
  EXPECT_EQ(cell(c, 3, 5).ch, 'x');
  EXPECT_EQ(row_text(c, 2), "");
  expect_cursor(c, 3, 6);
}

TEST(ConsoleModel, LocateOutsideTheScreenFailsWith5AndMovesNothing) {
  // Each value lies just past an edge: 0 before the first, 26 and 81 after the last. The cursor
  // starts at 4,7 instead of the home position, so a move made before the check would show.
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

// Row 1 is lost, the others move up, and only the new row 25 takes colour 2 on 1. The moved rows
// keep foreground 7, the one a new console starts with.
TEST(ConsoleModel, LineBreakOnRow25ScrollsUpOneRowInTheCurrentColour) {
  Console c;
  for (int r = 1; r <= screen_rows; ++r) {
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

// The x fills the last cell of the screen without scrolling. Only the y scrolls, so the x is then
// found on row 24 and the y starts row 25.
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
  // A full row leaves a wrap pending, which clearing has to drop along with the text.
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
  // The length is given because the text holds a zero byte: without it the string would end after
  // the b, at 5 bytes instead of 7.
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
  // Tab stops are columns 9, 17 and so on, but a tab goes no further than column 80: after 77
  // bytes it moves from 78 to 80, and z lands there. With a wrap pending, a tab leaves it pending,
  // a carriage return drops it and stays on the row, and a line feed moves down one row only.
  // Escape and bell are stored like letters, so the last case fills six cells.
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
      // Rows beyond the listed ones must be blank, which catches output that spills downwards.
      const std::string want = r <= static_cast<int>(k.rows.size()) ? k.rows[r - 1] : "";
      EXPECT_EQ(row_text(c, r), want) << "row " << r;
    }
    expect_cursor(c, k.row, k.column);
  }
}

// Leading blanks and the empty row 2 are kept, because a later row holds text. Row 5 holds nothing
// but blanks, so the transcript ends with row 3.
TEST(Transcript, RowsUpToTheLastNonBlankOneWithoutTrailingBlanks) {
  Console c;
  EXPECT_EQ(transcript(c), "");
  put_text(c, "  a  ");
  locate(c, 3, 80);
  put_text(c, "b");
  set_colour(c, 0, 7);
  locate(c, 5, 1);
  put_text(c, std::string(80, ' '));  // coloured blanks are still blank
  EXPECT_EQ(transcript(c), "  a\n\n" + std::string(79, ' ') + "b\n");
}

// Clearing, hiding the cursor and colours leave no trace in the output. The tab has become five
// blanks, since the transcript is made from cells and not from the bytes received.
TEST(Transcript, FinishOffATerminalWritesOnlyTheTranscript) {
  Console c;
  clear_screen(c);
  hide_cursor(c);
  set_colour(c, 9, 7);
  locate(c, 2, 3);
  put_text(c, "hello  ");
  put_line_break(c);
  put_child_output(c, "out\tput\r\n");
  EXPECT_EQ(finished_output(c), "\n  hello\nout     put\n");
}

// Without UTF-8 the transcript passes byte 0x01 on unchanged, unlike the live mirror, which
// replaces control bytes.
TEST(Transcript, Utf8ShowsTheFrameAsBoxDrawingAndPlainBytesOtherwise) {
  for (bool utf8 : {true, false}) {
    Console c;
    c.utf8 = utf8;
    put_text(c, "\xDA\xC4\xBF");
    put_line_break(c);
    put_text(c, "\xB3\x01\xB3");
    put_line_break(c);
    put_text(c, "\xC0\xC4\xD9");
    const std::string want =
        utf8 ? "┌─┐\n│☺│\n└─┘\n" : "\xDA\xC4\xBF\n\xB3\x01\xB3\n\xC0\xC4\xD9\n";
    EXPECT_EQ(finished_output(c), want);
  }
}

// Decodes one UTF-8 sequence; -1 when the bytes are not exactly one code point.
long single_code_point(const std::string& s) {
  // Plain char may be signed, and a byte such as 0xC4 would then be negative and pass as less than
  // 0x80.
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() == 1 && b(0) < 0x80) return b(0);
  if (s.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) {
    const long u = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    // Refuses a longer form than needed: C1 81 would decode to 0x41, which fits in one byte.
    return u >= 0x80 ? u : -1;
  }
  if (s.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
    const long u = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return u >= 0x800 ? u : -1;
  }
  return -1;
}

TEST(CodePage437, EveryByteIsOneDistinctPrintableCharacter) {
  std::set<long> seen;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const long u = single_code_point(cp437_to_utf8(static_cast<unsigned char>(b)));
    ASSERT_GE(u, 0x20) << "must be valid UTF-8 and no control character";
    EXPECT_FALSE(u >= 0x7F && u < 0xA0);
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(u, b);
    }
    // Byte 0 is shown as a blank, just as 0x20 is, so it is left out of the check for shared
    // glyphs. 0xFF is no clash, being a no-break space.
    if (b != 0) {
      EXPECT_TRUE(seen.insert(u).second) << "shared glyph";
    }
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
  // Text sends its colour first, while a move alone sends none. Wraps, tabs and line feeds go out
  // as explicit cursor positions, so the result doesn't hang on the terminal's own wrapping or tab
  // stops. A scroll sets the region to rows 1 to 25, sends a line feed on the last row, and resets
  // the region; the position is sent again because setting a region moves the cursor.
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
      {"finish", [](Console& c) { finish_console(c, -1); }, "\x1b[0m\x1b[?25h"},
  };
  for (const MirrorCase& k : cases) {
    SCOPED_TRACE(k.what);
    LiveConsole live;
    k.operation(live.c);
    EXPECT_EQ(live.sent(), k.sent);
  }
}

TEST(LiveMirror, SixteenColoursInAnsiOrder) {
  // PC colour n: foreground and background SGR codes.
  const int codes[16][2] = {{30, 40},  {34, 44},  {32, 42},  {36, 46},  {31, 41},  {35, 45},
                            {33, 43},  {37, 47},  {90, 100}, {94, 104}, {92, 102}, {96, 106},
                            {91, 101}, {95, 105}, {93, 103}, {97, 107}};
  LiveConsole live;
  for (int n = 0; n < 16; ++n) {
    // Pairing n with 15 - n covers both columns of the table in one pass: colour 1 on 14 must send
    // 34;103.
    set_colour(live.c, n, 15 - n);
    EXPECT_EQ(live.sent(),
              "\x1b[" + std::to_string(codes[n][0]) + ";" + std::to_string(codes[15 - n][1]) + "m")
        << "colour " << n;
  }
}

TEST(LiveMirror, FinishRestoresTheTerminalAndWritesNoTranscript) {
  LiveConsole live;
  put_text(live.c, "abc");
  // Takes the text out of the pipe, so that the last check sees only what finishing sends.
  live.sent();
  const std::string transcript_fd_output = finished_output(live.c);
  EXPECT_EQ(transcript_fd_output, "");
  EXPECT_EQ(live.sent(), "\x1b[0m\x1b[?25h");
}

// Even an escape byte in the text arrives as its glyph, the left arrow, and so starts no sequence.
TEST(LiveMirror, Utf8TerminalGetsBoxDrawing) {
  LiveConsole live;
  live.c.utf8 = true;
  put_text(live.c, "\xDA\xC4\x1b\xBF");
  EXPECT_EQ(live.sent(), "\x1b[37;40m┌─←┐");
}

TEST(LiveMirror, OtherTerminalsNeverGetControlBytesFromData) {
  LiveConsole live;
  // Escape, carriage return, line feed and 0x9B, the one-byte form of escape and bracket, each
  // become a question mark; 0xDA goes through. The literal is split because \x9b would otherwise
  // take the b as another hex digit.
  put_text(live.c,
           "a\x1b[2J\r\n\x9b"
           "b\xDA");
  EXPECT_EQ(live.sent(), "\x1b[37;40ma?[2J???b\xDA");
  EXPECT_EQ(cell(live.c, 1, 2).ch, 0x1B) << "the model keeps the byte";
}

TEST(ProcessConsole, Utf8FollowsTheLocaleWhichIsLeftAsItWas) {
  // Finding out whether the locale exists also switches to it, so the next line goes back to C
  // before anything is compared.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  std::setlocale(LC_CTYPE, "C");
  const char* saved = std::getenv("LC_ALL");
  // Copied, because setenv may invalidate the text that getenv points to.
  const std::string saved_value = saved != nullptr ? saved : "";
  for (const auto& [locale, utf8] : {std::pair{"C.UTF-8", true}, std::pair{"C", false}}) {
    // LC_ALL overrides LC_CTYPE and LANG, so the rest of the environment has no say in the result.
    setenv("LC_ALL", locale, 1);
    Console c = process_console();
    EXPECT_EQ(c.utf8, utf8) << locale;
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  }
  if (saved != nullptr) {
    setenv("LC_ALL", saved_value.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace kestrin
