// The status panel in rows 1 to 5 and its two report lines: the status line
// (row 3) and the file line (row 4, names in capitals); and below it the
// cause of a failure.
#pragma once

#include "system/console.h"
#include "text/text.h"

namespace kestrin {

// Room on the status and file lines between column 11 and the frame.
inline constexpr long report_width = 69;

// Clears the screen and draws rows 1 to 5; the colour is then 15 on 0.
void draw_panel(Console& c);
void show_status(Console& c, const Text& text);
void show_file(Console& c, const Text& file_name);
// Writes the cause from column 1 of the row, light grey on black, as many
// rows as it takes; the cursor is then at column 1 of the row after it.
void show_cause(Console& c, int row, const Text& cause);

}  // namespace kestrin
