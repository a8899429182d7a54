#include "system/console.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <algorithm>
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

// Off a terminal nothing is mirrored, so no sequence is made for it.
bool live(const Console& c) { return c.live_fd >= 0; }

// Every operation collects what the terminal must be told and writes it
// at once at its end.
void mirror(const Console& c, std::string_view bytes) {
  if (live(c)) write_all(c.live_fd, bytes);
}

// How one cell byte goes out: as its Unicode glyph in a UTF-8 locale, else
// in its ASCII form. Neither has control bytes, so data cannot move a
// terminal's cursor or put sequences into a record.
void append_shown(const Console& c, std::string& out, unsigned char b) {
  if (c.utf8) {
    append_cp437_utf8(out, b);
  } else {
    out += cp437_to_ascii(b);
  }
}

// Printable ASCII is its own glyph and its own ASCII form.
bool shown_as_itself(char ch) { return ch >= 0x20 && ch < 0x7F; }

// The glyph of b written at out, as append_shown appends it; its end.
char* write_shown(const Console& c, char* out, unsigned char b) {
  if (c.utf8) return write_cp437_utf8(out, b);
  *out = cp437_to_ascii(b);
  return out + 1;
}

// The bytes of t shown one by one; with line_ends each LF stays a line end.
// Runs that are shown as they are go out in one piece, and the glyphs of
// the others are gathered a few at a time.
void append_shown(const Console& c, std::string& out, std::string_view t, bool line_ends) {
  const auto as_itself = [line_ends](char ch) {
    return shown_as_itself(ch) || (line_ends && ch == '\n');
  };
  for (size_t i = 0; i < t.size();) {
    size_t end = i;
    while (end < t.size() && as_itself(t[end])) ++end;
    out.append(t.substr(i, end - i));
    char glyphs[3 * 32];
    char* at = glyphs;
    for (i = end; i < t.size() && !as_itself(t[i]) && at + 3 <= std::end(glyphs); ++i) {
      at = write_shown(c, at, static_cast<unsigned char>(t[i]));
    }
    out.append(glyphs, static_cast<size_t>(at - glyphs));
  }
}

// The bytes shown, each LF a line end.
std::string shown_lines(const Console& c, std::string_view t) {
  std::string out;
  out.reserve(t.size());
  append_shown(c, out, t, true);
  return out;
}

// With NO_COLOR the terminal is never sent a colour.
std::string colour_of(const Console& c) { return c.colours ? vt::colour(c.fg, c.bg) : ""; }

void record(const Console& c, std::string_view bytes) {
  if (c.record_fd >= 0) write_all(c.record_fd, bytes);
}

// A line of the record: every byte of t shown, then the line end.
void record_line(const Console& c, std::string_view t) {
  std::string out;
  out.reserve(t.size() + 1);
  append_shown(c, out, t, false);
  out += '\n';
  record(c, out);
}

Cell blank(const Console& c) {
  return Cell{' ', static_cast<unsigned char>(c.fg), static_cast<unsigned char>(c.bg)};
}

// The line that scrolled off, now that it has ended, goes into the record.
void end_pending_line(Console& c) {
  if (c.record_pending.empty()) return;
  record_line(c, c.record_pending);
  c.record_pending.clear();
}

// Row r goes on as the join says. A line that scrolled off ends where the
// top scrolling row no longer goes on with it.
void set_join(Console& c, int r, const RowJoin& join) {
  c.joins[r - 1] = join;
  if (r == c.scroll_top && !join.continues) end_pending_line(c);
}

// The cells of row r up to its last one that is not blank.
int row_end(const Console& c, int r) {
  const auto& cells = c.cells[r - 1];
  int end = screen_columns;
  while (end > 0 && cells[end - 1].ch == ' ') --end;
  return end;
}

// The bytes of the first n cells of row r, appended to text.
void append_cells(const Console& c, int r, int n, Text& text) {
  const size_t at = text.size();
  text.resize(at + static_cast<size_t>(n));
  const auto& cells = c.cells[r - 1];
  for (int column = 0; column < n; ++column) {
    text[at + static_cast<size_t>(column)] = static_cast<char>(cells[column].ch);
  }
}

// Row r's part of its line: all of it up to the line's end, or, where the
// row below goes on with the line, the cells that belong to it and the gap.
void append_line_part(const Console& c, int r, const RowJoin& below, Text& text) {
  if (!below.continues) {
    append_cells(c, r, row_end(c, r), text);
    return;
  }
  append_cells(c, r, below.above_cells, text);
  text += below.gap;
}

int last_written_row(const Console& c) {
  int last = screen_rows;
  while (last > 0 && row_end(c, last) == 0) --last;
  return last;
}

// The row that leaves the screen is kept in the record, once its line has
// ended; incoming: how the row that comes in at the bottom goes on.
void scroll_up(Console& c, std::string& out, const RowJoin& incoming) {
  const int top = c.scroll_top;
  const RowJoin& below = top < screen_rows ? c.joins[top] : incoming;
  append_line_part(c, top, below, c.record_pending);
  if (!below.continues) end_pending_line(c);
  for (int r = top; r < screen_rows; ++r) {
    c.cells[r - 1] = c.cells[r];
    c.joins[r - 1] = std::move(c.joins[r]);
  }
  c.cells[screen_rows - 1].fill(blank(c));
  if (live(c)) out += colour_of(c) + vt::scroll_up(top, screen_rows);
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
  if (live(c)) out += vt::cursor_to(c.row, c.column);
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
  if (live(c)) append_shown(c, out, b);  // what no terminal is to show is not made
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
  if (live(c)) out += vt::cursor_to(c.row, c.column);
}

void carriage_return(Console& c, std::string& out) {
  c.pending_wrap = false;
  c.column = 1;
  if (live(c)) out += '\r';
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
  const int last = last_written_row(c);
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
  std::array<Cell, screen_columns> blank_row;
  blank_row.fill(blank(c));
  for (auto& row : c.cells) row = blank_row;
  // Every row is one of its own, as set_join would make it.
  for (RowJoin& join : c.joins) {
    join.continues = false;
    join.above_cells = 0;
    join.gap.clear();
  }
  if (c.scroll_top >= 1 && c.scroll_top <= screen_rows) end_pending_line(c);
  c.row = 1;
  c.column = 1;
  c.pending_wrap = false;
  if (live(c)) mirror(c, colour_of(c) + vt::clear());
}

void locate(Console& c, int row, int column) {
  if (row < 1 || row > screen_rows || column < 1 || column > screen_columns) {
    fail(err::illegal_function_call);
  }
  c.row = row;
  c.column = column;
  c.pending_wrap = false;
  c.located = true;
  if (live(c)) mirror(c, vt::cursor_to(row, column));
}

void set_colour(Console& c, int fg, int bg) {
  c.fg = fg & 15;
  c.bg = bg & 15;
  if (live(c)) mirror(c, colour_of(c));
}

void hide_cursor(Console& c) {
  c.cursor_visible = false;
  mirror(c, vt::hide_cursor());
}

namespace {

// The first bytes of t at the cursor, as put_cell puts them one by one:
// where no wrap is pending and no located row waits for its line, all that
// fit before the last column go in at once. The count of bytes put.
size_t put_run(Console& c, std::string_view t, std::string& out) {
  const auto room = static_cast<size_t>(screen_columns - c.column);
  const size_t n = std::min(t.size(), room);
  if (c.pending_wrap || c.located || n == 0) {
    put_cell(c, static_cast<unsigned char>(t[0]), out);
    return 1;
  }
  Cell* cell = &c.cells[c.row - 1][c.column - 1];
  const Cell coloured = blank(c);
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(t[i]);
    cell[i] = Cell{b, coloured.fg, coloured.bg};
    if (live(c)) append_shown(c, out, b);
  }
  c.column += static_cast<int>(n);
  return n;
}

}  // namespace

void put_text(Console& c, std::string_view t) {
  if (t.empty()) return;
  // Each text carries its colour, so a terminal that something else put out
  // of step is right again with the next text.
  std::string out = live(c) ? colour_of(c) : std::string();
  for (std::string_view rest = t; !rest.empty();) rest.remove_prefix(put_run(c, rest, out));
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
  std::string out = live(c) ? colour_of(c) : std::string();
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
  append_cells(c, r, row_end(c, r), text);
  return text;
}

Text transcript(const Console& c) {
  Text text;
  const int last = last_written_row(c);
  for (int r = 1; r <= last; ++r) {
    append_cells(c, r, row_end(c, r), text);
    text += '\n';
  }
  return text;
}

Text record_lines(const Console& c) {
  static const RowJoin own_row{};
  const int last = last_written_row(c);
  Text text;
  text.reserve(static_cast<size_t>(last) * (screen_columns + 1) + c.record_pending.size() + 1);
  for (int r = 1; r <= last; ++r) {
    if (r == c.scroll_top) text += c.record_pending;
    // The top scrolling row goes on with a line that scrolled off, never
    // with the fixed row above it.
    const bool goes_on = r < last && r + 1 != c.scroll_top && c.joins[r].continues;
    append_line_part(c, r, goes_on ? c.joins[r] : own_row, text);
    if (!goes_on) text += '\n';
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
  record(c, shown_lines(c, record_lines(c)));
  if (c.error_fd >= 0) write_all(c.error_fd, c.held_reports);
  c.held_reports.clear();
  if (!outcome.empty()) record_line(c, outcome);
}

}  // namespace kestrin
