// The VT/ANSI control sequences the console mirror writes to a terminal:
// colours by their PC colour number, cursor position, clearing, hiding and
// showing the cursor, and scrolling the 25 rows of the screen whatever the
// terminal's height.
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
// Default attributes and a visible cursor: the terminal as the shell expects it.
std::string restore();
// Scrolls rows 1 to bottom up one row and leaves the cursor at the top left.
std::string scroll_up(int bottom);

}  // namespace kestrin::vt
