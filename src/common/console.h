// The text console: a model of an 80 x 25 screen of code page 437 cells with
// a cursor and a current colour. Every operation changes the model and, when
// live_fd is a terminal, is mirrored there at once with VT/ANSI sequences.
// Off a terminal nothing is written until finish_console writes the final
// screen as plain text: the transcript a sysop finds in a log file.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/colours.h"
#include "common/text.h"

namespace kestrin {

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;

struct Cell {
  unsigned char ch = ' ';
  unsigned char fg = colour::light_grey;
  unsigned char bg = colour::black;
};

struct Console {
  std::array<std::array<Cell, screen_columns>, screen_rows> cells{};
  int row = 1;  // cursor, from 1
  int column = 1;
  int fg = colour::light_grey;
  int bg = colour::black;
  bool cursor_visible = true;
  bool pending_wrap = false;  // written into column 80; wraps on the next byte
  int live_fd = -1;           // terminal to mirror onto, -1 for none
  int key_fd = -1;            // terminal to read a key from, -1: never wait
  bool utf8 = false;          // translate code page 437 to UTF-8 on output
};

// A console bound to standard input and output as the program runs: live
// when standard output is a terminal, UTF-8 when the locale says so.
Console process_console();

void clear_screen(Console& c);
// A position outside the 25 x 80 screen fails with 5.
void locate(Console& c, int row, int column);
void set_colour(Console& c, int fg, int bg);
void hide_cursor(Console& c);
// Writes the bytes at the cursor; no byte is interpreted.
void put_text(Console& c, const Text& t);
// Column 1 of the next row, scrolling below row 25.
void put_line_break(Console& c);
// Output of a child program: LF is a line break, CR returns to column 1,
// TAB goes to the next tab stop; every other byte is shown as itself.
void put_child_output(Console& c, std::string_view bytes);
// Waits for one key when key_fd is a terminal (typed-ahead keys dropped).
void wait_for_key(Console& c);

// Row r (from 1) as text with trailing blanks removed.
Text row_text(const Console& c, int r);
// Rows 1 to the last non-blank one, each followed by LF.
Text transcript(const Console& c);
// The end of the program: restores a live terminal, or writes the
// transcript to out_fd.
void finish_console(Console& c, int out_fd);

}  // namespace kestrin
