// The text console: a model of an 80 x 25 screen of code page 437 cells with
// a cursor and a current colour. Every operation changes the model and, when
// live_fd is a terminal, is mirrored there at once with VT/ANSI sequences.
// Off a terminal (or on a dumb one) the console writes the record of the run
// to record_fd instead, as plain text: a heading line, each line as it
// scrolls off the top of the scrolling rows, and at the end the final screen
// and the line that says what the run did. A record's lines are those the
// program wrote, not the screen's rows: a line that went on in the next row
// is one line there, so a long path can be pasted from it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "system/colours.h"
#include "text/text.h"

namespace kestrin {

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;

struct Cell {
  unsigned char ch = ' ';
  unsigned char fg = colour::light_grey;
  unsigned char bg = colour::black;
};

// How a row goes on from the row above it, for the record: a row of its own,
// or the rest of the line above, whose first above_cells cells, then gap,
// come before it.
struct RowJoin {
  bool continues = false;
  int above_cells = 0;
  Text gap;
};

struct Console {
  std::array<std::array<Cell, screen_columns>, screen_rows> cells{};
  int row = 1;  // cursor, from 1
  int column = 1;
  int fg = colour::light_grey;
  int bg = colour::black;
  bool cursor_visible = true;
  bool pending_wrap = false;  // written into column 80; wraps on the next byte
  int scroll_top = 1;         // the rows above it never scroll
  int live_fd = -1;           // terminal to mirror onto, -1 for none
  int key_fd = -1;            // terminal to read a key from, -1: never wait
  int record_fd = -1;         // where the record of the run goes, -1 for none
  int error_fd = -1;          // where a failure's one-line report goes, -1 for none
  bool utf8 = false;          // code page 437 goes out as UTF-8, else as ASCII
  bool colours = true;        // colour sequences on the live terminal
  std::array<RowJoin, screen_rows> joins{};
  bool located = false;  // the cursor was put where it is, and nothing written since
  Text record_pending;  // the beginning of a line that scrolled off, whose rest is still shown
  // error_fd is the file of the record (">>kestrin.log 2>&1"): its lines are
  // held and written at the end of the record, with the run they belong to.
  bool reports_in_record = false;
  Text held_reports;
  Text report_moment;  // the run's start, "yyyy-mm-dd hh:mm:ss", after "kestrin:" on error_fd
};

// The value of an environment variable, nullptr when it is not set.
using Environment = std::function<const char*(const char*)>;

// A console for output on out_fd and keys from in_fd as the environment
// asks: drawn live on a terminal unless TERM is "dumb", else the record;
// colours unless NO_COLOR is set and not empty; UTF-8 when the locale (the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty) names
// UTF-8 or has it as its character set. A key is awaited only where the
// console is drawn, so that nobody waits on a prompt they cannot see.
// Failures are reported on err_fd as well, unless it is the terminal that
// out_fd shows, where the sysop reads them below the panel already.
Console console_for(int out_fd, int in_fd, const Environment& environment, int err_fd = -1);
// The console of standard output and input as the program runs; a live
// terminal is given back as it was however the program ends.
Console process_console();

// The first line of the record; nothing on a live terminal.
void begin_record(Console& c, const Text& heading);
// Rows top to 25 scroll; the rows above them stay where they are.
void set_scroll_region(Console& c, int top);

void clear_screen(Console& c);
// A position outside the 25 x 80 screen fails with 5.
void locate(Console& c, int row, int column);
void set_colour(Console& c, int fg, int bg);
void hide_cursor(Console& c);
// Writes the bytes at the cursor; no byte is interpreted.
void put_text(Console& c, std::string_view t);
// Column 1 of the next row, scrolling the scrolling rows below row 25.
void put_line_break(Console& c);
// The same, but the next row goes on with the line: the record joins the
// two rows with gap between them (the blank a break at a word took).
void continue_on_next_row(Console& c, const Text& gap);
// Output of a child program: LF is a line break, CR returns to column 1,
// TAB goes to the next tab stop; every other byte is shown as itself.
void put_child_output(Console& c, std::string_view bytes);
// Waits for one key when key_fd is a terminal (typed-ahead keys dropped).
void wait_for_key(Console& c);
// One line on error_fd, for a batch that keeps standard error: "kestrin: ",
// the run's moment where it is known, then the bytes as they are (a file's
// name as on disk), control bytes shown as "?". Held for the end of the
// record when error_fd is the record's file.
void report_line(Console& c, const Text& line);

// Row r (from 1) as text with trailing blanks removed.
Text row_text(const Console& c, int r);
// Rows 1 to the last non-blank one, each followed by LF.
Text transcript(const Console& c);
// The lines of rows 1 to the last non-blank one as the record gives them:
// each row that goes on from the row above joined to it, a line begun in a
// row that scrolled off whole; each line followed by LF.
Text record_lines(const Console& c);
// The end of the program: a live terminal gets its cursor at column 1 of
// the row after the last row written and is restored; a record ends with
// the final screen's lines, the held lines of error_fd and the outcome (what
// the run did, one line; none when empty).
void finish_console(Console& c, const Text& outcome = "");

}  // namespace kestrin
