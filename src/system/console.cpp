#include "system/console.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string_view>

#include "system/terminal_guard.h"
#include "system/vt_sequences.h"
#include "text/code_page_437.h"
#include "text/error.h"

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

// How one cell byte goes out: as its Unicode glyph in a UTF-8 locale, else
// in its ASCII form. Neither has control bytes, so data cannot move a
// terminal's cursor or put sequences into a record.
std::string shown(const Console& c, unsigned char b) {
  if (c.utf8) return cp437_to_utf8(b);
  return std::string(1, cp437_to_ascii(b));
}

std::string shown(const Console& c, const Text& t) {
  std::string out;
  for (char ch : t) out += shown(c, static_cast<unsigned char>(ch));
  return out;
}

// With NO_COLOR the terminal is never sent a colour.
std::string colour_of(const Console& c) { return c.colours ? vt::colour(c.fg, c.bg) : ""; }

void record(const Console& c, std::string_view bytes) {
  if (c.record_fd >= 0) write_all(c.record_fd, bytes);
}

Cell blank(const Console& c) {
  return Cell{' ', static_cast<unsigned char>(c.fg), static_cast<unsigned char>(c.bg)};
}

// Row r goes on as the join says. A line that scrolled off ends where the
// top scrolling row no longer goes on with it.
void set_join(Console& c, int r, const RowJoin& join) {
  c.joins[r - 1] = join;
  if (r != c.scroll_top || join.continues || c.record_pending.empty()) return;
  record(c, shown(c, c.record_pending) + "\n");
  c.record_pending.clear();
}

// The first n cells of row r as text.
Text cells_text(const Console& c, int r, int n) {
  Text text;
  for (int column = 0; column < n; ++column) text += static_cast<char>(c.cells[r - 1][column].ch);
  return text;
}

// Row r's part of its line: all of it up to the line's end, or, where the
// row below goes on with the line, the cells that belong to it and the gap.
Text line_part(const Console& c, int r, const RowJoin& below) {
  if (!below.continues) return row_text(c, r);
  return cells_text(c, r, below.above_cells) + below.gap;
}

// The row that leaves the screen is kept in the record, once its line has
// ended; incoming: how the row that comes in at the bottom goes on.
void scroll_up(Console& c, std::string& out, const RowJoin& incoming) {
  const int top = c.scroll_top;
  const RowJoin& below = top < screen_rows ? c.joins[top] : incoming;
  c.record_pending += line_part(c, top, below);
  if (!below.continues) {
    record(c, shown(c, c.record_pending) + "\n");
    c.record_pending.clear();
  }
  for (int r = top; r < screen_rows; ++r) {
    c.cells[r - 1] = c.cells[r];
    c.joins[r - 1] = c.joins[r];
  }
  c.cells[screen_rows - 1].fill(blank(c));
  out += colour_of(c) + vt::scroll_up(top, screen_rows);
}

void next_row(Console& c, std::string& out, const RowJoin& join = {}) {
  c.pending_wrap = false;
  c.located = false;
  c.column = 1;
  if (c.row == screen_rows) {
    scroll_up(c, out, join);
  } else {
    ++c.row;
  }
  set_join(c, c.row, join);
  out += vt::cursor_to(c.row, c.column);
}

// What has been written into the row so far goes on in the next row.
void wrap_to_next_row(Console& c, std::string& out, const Text& gap) {
  const int written = c.pending_wrap ? screen_columns : c.column - 1;
  next_row(c, out, RowJoin{true, written, gap});
}

void put_cell(Console& c, unsigned char b, std::string& out) {
  if (c.pending_wrap) wrap_to_next_row(c, out, "");
  // A line written from column 1 of a row the cursor was put on is a line
  // of its own, whatever the row held before.
  if (c.located && c.column == 1) set_join(c, c.row, RowJoin{});
  c.located = false;
  c.cells[c.row - 1][c.column - 1] =
      Cell{b, static_cast<unsigned char>(c.fg), static_cast<unsigned char>(c.bg)};
  if (c.live_fd >= 0) out += shown(c, b);  // what no terminal is to show is not made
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

bool is_set(const char* value) { return value != nullptr && value[0] != '\0'; }

bool name_says_utf8(std::string name) {
  for (char& ch : name) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
}

// A name that says UTF-8 decides, installed or not (cron's locale is often
// one that is not); any other name decides by the character set installed
// for it. The locale is not left switched: the rest of the program treats
// bytes the same in every locale.
bool locale_is_utf8(const Environment& environment) {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = environment(variable);
    if (is_set(name)) break;
  }
  if (!is_set(name)) return false;
  if (name_says_utf8(name)) return true;
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, name) != nullptr) {
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

// Where the cursor goes at the end: column 1 below the last row written,
// whatever the model's cursor says, so that the shell's prompt overwrites
// nothing.
std::string cursor_after_last_row(const Console& c) {
  int last = 0;
  for (int r = 1; r <= screen_rows; ++r) {
    if (!row_text(c, r).empty()) last = r;
  }
  // A line feed on the last row scrolls the whole terminal, as the shell does.
  return last == 0 ? vt::cursor_to(1, 1) : vt::cursor_to(last, 1) + "\n";
}

bool same_terminal(int a, int b) {
  struct stat sa {}, sb {};
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 &&
         sa.st_rdev == sb.st_rdev;
}

// ">>kestrin.log 2>&1", or one pipe for both, as cron gives its mail.
bool same_file(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

Console console_for(int out_fd, int in_fd, const Environment& environment, int err_fd) {
  Console c;
  c.utf8 = locale_is_utf8(environment);
  const char* term = environment("TERM");
  const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  if (isatty(out_fd) && !dumb) {
    c.live_fd = out_fd;
    if (isatty(in_fd)) c.key_fd = in_fd;
    c.colours = !is_set(environment("NO_COLOR"));
  } else {
    c.record_fd = out_fd;
  }
  if (err_fd >= 0 && !same_terminal(err_fd, out_fd)) c.error_fd = err_fd;
  c.reports_in_record = c.record_fd >= 0 && c.error_fd >= 0 && same_file(err_fd, out_fd);
  return c;
}

Console process_console() {
  const Environment environment = [](const char* name) { return std::getenv(name); };
  Console c = console_for(STDOUT_FILENO, STDIN_FILENO, environment, STDERR_FILENO);
  if (c.live_fd >= 0) guard_terminal(c.live_fd, vt::restore(c.colours));
  return c;
}

// Bytes from outside the screen (the command line): control bytes become
// "?", and so does every byte outside ASCII unless the locale is UTF-8.
void begin_record(Console& c, const Text& heading) {
  std::string line;
  for (char ch : heading) {
    const auto b = static_cast<unsigned char>(ch);
    const bool plain = b >= 0x20 && b != 0x7F && (b < 0x80 || c.utf8);
    line += plain ? ch : '?';
  }
  record(c, line + "\n");
}

void set_scroll_region(Console& c, int top) { c.scroll_top = top; }

void clear_screen(Console& c) {
  for (auto& row : c.cells) row.fill(blank(c));
  for (int r = 1; r <= screen_rows; ++r) set_join(c, r, RowJoin{});
  c.row = 1;
  c.column = 1;
  c.pending_wrap = false;
  mirror(c, colour_of(c) + vt::clear());
}

void locate(Console& c, int row, int column) {
  if (row < 1 || row > screen_rows || column < 1 || column > screen_columns) {
    fail(err::illegal_function_call);
  }
  c.row = row;
  c.column = column;
  c.pending_wrap = false;
  c.located = true;
  mirror(c, vt::cursor_to(row, column));
}

void set_colour(Console& c, int fg, int bg) {
  c.fg = fg & 15;
  c.bg = bg & 15;
  mirror(c, colour_of(c));
}

void hide_cursor(Console& c) {
  c.cursor_visible = false;
  mirror(c, vt::hide_cursor());
}

void put_text(Console& c, const Text& t) {
  if (t.empty()) return;
  // Each text carries its colour, so a terminal that something else put out
  // of step is right again with the next text.
  std::string out = c.live_fd >= 0 ? colour_of(c) : std::string();
  for (char ch : t) put_cell(c, static_cast<unsigned char>(ch), out);
  mirror(c, out);
}

void put_line_break(Console& c) {
  std::string out;
  next_row(c, out);
  mirror(c, out);
}

void continue_on_next_row(Console& c, const Text& gap) {
  std::string out;
  wrap_to_next_row(c, out, gap);
  mirror(c, out);
}

void put_child_output(Console& c, std::string_view bytes) {
  if (bytes.empty()) return;
  std::string out = c.live_fd >= 0 ? colour_of(c) : std::string();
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

void report_line(Console& c, const Text& line) {
  if (c.error_fd < 0) return;
  std::string out = "kestrin: ";
  if (!c.report_moment.empty()) out += c.report_moment + " ";
  for (const char ch : line) {
    const auto b = static_cast<unsigned char>(ch);
    out += b < 0x20 || b == 0x7F ? '?' : ch;
  }
  out += "\n";
  if (c.reports_in_record) {
    c.held_reports += out;
  } else {
    write_all(c.error_fd, out);
  }
}

Text row_text(const Console& c, int r) {
  Text text;
  for (const Cell& cell : c.cells[r - 1]) text += static_cast<char>(cell.ch);
  const size_t end = text.find_last_not_of(' ');
  return end == Text::npos ? Text() : text.substr(0, end + 1);
}

namespace {

int last_written_row(const Console& c) {
  int last = 0;
  for (int r = 1; r <= screen_rows; ++r) {
    if (!row_text(c, r).empty()) last = r;
  }
  return last;
}

}  // namespace

Text transcript(const Console& c) {
  Text text;
  for (int r = 1; r <= last_written_row(c); ++r) text += row_text(c, r) + "\n";
  return text;
}

Text record_lines(const Console& c) {
  const int last = last_written_row(c);
  Text text;
  for (int r = 1; r <= last; ++r) {
    if (r == c.scroll_top) text += c.record_pending;
    // The top scrolling row goes on with a line that scrolled off, never
    // with the fixed row above it.
    const bool goes_on = r < last && r + 1 != c.scroll_top && c.joins[r].continues;
    const RowJoin below = goes_on ? c.joins[r] : RowJoin{};
    text += line_part(c, r, below);
    if (!below.continues) text += "\n";
  }
  if (last < c.scroll_top && !c.record_pending.empty()) text += c.record_pending + "\n";
  return text;
}

void finish_console(Console& c, const Text& outcome) {
  if (c.live_fd >= 0) {
    mirror(c, cursor_after_last_row(c) + vt::restore(c.colours));
    release_terminal(c.live_fd);
    return;
  }
  std::string out;
  for (char ch : record_lines(c)) {
    out += ch == '\n' ? std::string(1, ch) : shown(c, static_cast<unsigned char>(ch));
  }
  record(c, out);
  if (c.error_fd >= 0) write_all(c.error_fd, c.held_reports);
  c.held_reports.clear();
  if (!outcome.empty()) record(c, shown(c, outcome) + "\n");
}

}  // namespace kestrin
