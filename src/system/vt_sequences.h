// The VT/ANSI control sequences the console mirror writes to a terminal:
// colours by their PC colour number, cursor position, clearing, hiding and
// showing the cursor, and scrolling a band of rows whatever the terminal's
// height.
#pragma once

#include <string>

namespace kestrin::vt {

// SGR for a PC foreground and background colour, 0 to 15 each.
std::string colour(int fg, int bg);
// Cursor position, row and column from 1.
std::string cursor_to(int row, int column);
// Erases the screen in the current colour and homes the cursor.
std::string clear();
std::string hide_cursor();
// A visible cursor, and the default attributes when colours were used: the
// terminal as the shell expects it.
std::string restore(bool colours_used);
// Scrolls rows top to bottom up one row, the rows above top staying as they
// are, and leaves the cursor at the top left.
std::string scroll_up(int top, int bottom);

}  // namespace kestrin::vt
