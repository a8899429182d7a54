#include "common/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string_view>

#include "common/code_page_437.h"
#include "common/error.h"
#include "common/terminal_guard.h"
#include "common/vt_sequences.h"

namespace kestrin {

namespace {

constexpr int tab_width = 8;

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a lost terminal or log must not stop the run
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Every operation collects what the terminal must be told and writes it
// at once at its end.
void mirror(const Console& c, std::string_view bytes) {
  if (c.live_fd >= 0) write_all(c.live_fd, bytes);
}

// A byte the terminal would obey rather than show.
bool is_terminal_control(unsigned char b) { return b < 0x20 || (b >= 0x7F && b < 0xA0); }

// How one cell byte goes out: as its Unicode glyph on a UTF-8 terminal or
// transcript, else as itself; a live terminal of another character set gets
// "?" for control bytes so that data cannot move its cursor or send it
// sequences.
std::string shown(const Console& c, unsigned char b) {
  if (c.utf8) return cp437_to_utf8(b);
  if (c.live_fd >= 0 && is_terminal_control(b)) return "?";
  return std::string(1, static_cast<char>(b));
}

Cell blank(const Console& c) {
  return Cell{' ', static_cast<unsigned char>(c.fg), static_cast<unsigned char>(c.bg)};
}

void scroll_up(Console& c, std::string& out) {
  for (int r = 1; r < screen_rows; ++r) c.cells[r - 1] = c.cells[r];
  c.cells[screen_rows - 1].fill(blank(c));
  out += vt::colour(c.fg, c.bg) + vt::scroll_up(screen_rows);
}

void next_row(Console& c, std::string& out) {
  c.pending_wrap = false;
  c.column = 1;
  if (c.row == screen_rows) {
    scroll_up(c, out);
  } else {
    ++c.row;
  }
  out += vt::cursor_to(c.row, c.column);
}

void put_cell(Console& c, unsigned char b, std::string& out) {
  if (c.pending_wrap) next_row(c, out);
  c.cells[c.row - 1][c.column - 1] =
      Cell{b, static_cast<unsigned char>(c.fg), static_cast<unsigned char>(c.bg)};
  out += shown(c, b);
  if (c.column == screen_columns) {
    c.pending_wrap = true;
  } else {
    ++c.column;
  }
}

void tab(Console& c, std::string& out) {
  if (c.pending_wrap) return;  // already at the last column
  const int stop = ((c.column - 1) / tab_width + 1) * tab_width + 1;
  c.column = stop < screen_columns ? stop : screen_columns;
  out += vt::cursor_to(c.row, c.column);
}

void carriage_return(Console& c, std::string& out) {
  c.pending_wrap = false;
  c.column = 1;
  out += "\r";
}

// The character set of the user's locale, read without leaving the locale
// switched: the rest of the program treats bytes the same in every locale.
bool locale_is_utf8() {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace

Console process_console() {
  Console c;
  if (isatty(STDOUT_FILENO)) c.live_fd = STDOUT_FILENO;
  if (isatty(STDIN_FILENO)) c.key_fd = STDIN_FILENO;
  c.utf8 = locale_is_utf8();
  if (c.live_fd >= 0) guard_terminal(c.live_fd);
  return c;
}

void clear_screen(Console& c) {
  for (auto& row : c.cells) row.fill(blank(c));
  c.row = 1;
  c.column = 1;
  c.pending_wrap = false;
  mirror(c, vt::colour(c.fg, c.bg) + vt::clear());
}

void locate(Console& c, int row, int column) {
  if (row < 1 || row > screen_rows || column < 1 || column > screen_columns) {
    fail(err::illegal_function_call);
  }
  c.row = row;
  c.column = column;
  c.pending_wrap = false;
  mirror(c, vt::cursor_to(row, column));
}

void set_colour(Console& c, int fg, int bg) {
  c.fg = fg & 15;
  c.bg = bg & 15;
  mirror(c, vt::colour(c.fg, c.bg));
}

void hide_cursor(Console& c) {
  c.cursor_visible = false;
  mirror(c, vt::hide_cursor());
}

void put_text(Console& c, const Text& t) {
  if (t.empty()) return;
  // Each text carries its colour, so a terminal that something else put out
  // of step is right again with the next text.
  std::string out = vt::colour(c.fg, c.bg);
  for (char ch : t) put_cell(c, static_cast<unsigned char>(ch), out);
  mirror(c, out);
}

void put_line_break(Console& c) {
  std::string out;
  next_row(c, out);
  mirror(c, out);
}

void put_child_output(Console& c, std::string_view bytes) {
  if (bytes.empty()) return;
  std::string out = vt::colour(c.fg, c.bg);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\n') {
      next_row(c, out);
    } else if (b == '\r') {
      carriage_return(c, out);
    } else if (b == '\t') {
      tab(c, out);
    } else {
      put_cell(c, b, out);
    }
  }
  mirror(c, out);
}

void wait_for_key(Console& c) {
  if (c.key_fd >= 0 && isatty(c.key_fd)) read_one_key(c.key_fd);
}

Text row_text(const Console& c, int r) {
  Text text;
  for (const Cell& cell : c.cells[r - 1]) text += static_cast<char>(cell.ch);
  const size_t end = text.find_last_not_of(' ');
  return end == Text::npos ? Text() : text.substr(0, end + 1);
}

Text transcript(const Console& c) {
  int last = 0;
  for (int r = 1; r <= screen_rows; ++r) {
    if (!row_text(c, r).empty()) last = r;
  }
  Text text;
  for (int r = 1; r <= last; ++r) text += row_text(c, r) + "\n";
  return text;
}

void finish_console(Console& c, int out_fd) {
  if (c.live_fd >= 0) {
    mirror(c, vt::restore());
    release_terminal(c.live_fd);
    return;
  }
  std::string out;
  for (char ch : transcript(c)) {
    out += ch == '\n' ? std::string(1, ch) : shown(c, static_cast<unsigned char>(ch));
  }
  write_all(out_fd, out);
}

}  // namespace kestrin
