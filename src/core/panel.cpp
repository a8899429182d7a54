#include "core/panel.h"

#include "system/colours.h"

namespace kestrin {

namespace {

using namespace colour;

constexpr unsigned char top_left = 0xDA, top_right = 0xBF, bottom_left = 0xC0, bottom_right = 0xD9,
                        horizontal = 0xC4, vertical = 0xB3;
constexpr int panel_rows = 5;

const Text title = " KESTRIN 1.0 - callers of the day for Maximus bulletin boards";

Text bytes(long n, unsigned char b) { return Text(static_cast<size_t>(n), static_cast<char>(b)); }

void put(Console& c, int fg, const Text& t) {
  set_colour(c, fg, light_grey);
  put_text(c, t);
}

// Writes t from column 11 and blanks the rest of the row up to the frame.
void put_report(Console& c, int row, const Text& t) {
  static const Text blank_row(screen_columns, ' ');
  locate(c, row, 11);
  put_text(c, std::string_view(t).substr(0, report_width));
  const auto rest = static_cast<size_t>(screen_columns - c.column);
  put_text(c, std::string_view(blank_row).substr(0, rest));
  put_line_break(c);
}

}  // namespace

void draw_panel(Console& c) {
  clear_screen(c);
  put(c, black, bytes(1, top_left) + bytes(78, horizontal));
  put(c, bright_white, bytes(1, top_right));
  put_line_break(c);
  put(c, black, bytes(1, vertical));
  put(c, light_blue, (title + bytes(78, ' ')).substr(0, 78));
  put(c, bright_white, bytes(1, vertical));
  put_line_break(c);
  put(c, black, bytes(1, vertical) + " ");
  put(c, blue, "STATUS:" + bytes(70, ' '));
  put(c, bright_white, bytes(1, vertical));
  put_line_break(c);
  put(c, black, bytes(1, vertical) + " ");
  put(c, blue, "FILE:" + bytes(72, ' '));
  put(c, bright_white, bytes(1, vertical));
  put_line_break(c);
  put(c, black, bytes(1, bottom_left));
  put(c, bright_white, bytes(78, horizontal) + bytes(1, bottom_right));
  put_line_break(c);
  set_colour(c, bright_white, black);
  // Output below the panel, however long, scrolls beneath it.
  set_scroll_region(c, panel_rows + 1);
}

void show_status(Console& c, const Text& text) {
  set_colour(c, light_cyan, light_grey);
  put_report(c, 3, text);
}

void show_file(Console& c, const Text& file_name) {
  Text name = upper_case(file_name);
  // A name too long for the line loses its beginning: the file's own name
  // is at its end.
  if (length_of(name) > report_width) name = "..." + right_part(name, report_width - 3);
  put_report(c, 4, name);
}

// A long cause is broken at the last blank of a row, so that a word stays
// whole; a path longer than half a row is cut where the row ends instead.
// The record keeps the cause as one line.
void show_cause(Console& c, int row, const Text& cause) {
  locate(c, row, 1);
  set_colour(c, light_grey, black);
  Text rest = cause;
  while (length_of(rest) > screen_columns) {
    size_t cut = rest.rfind(' ', screen_columns);
    if (cut == Text::npos || cut < screen_columns / 2) cut = screen_columns;
    put_text(c, rest.substr(0, cut));
    const bool at_blank = rest[cut] == ' ';
    continue_on_next_row(c, at_blank ? " " : "");
    rest = rest.substr(at_blank ? cut + 1 : cut);
  }
  put_text(c, rest);
  put_line_break(c);
}

}  // namespace kestrin
