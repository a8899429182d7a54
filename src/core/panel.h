// The status panel in rows 1 to 5 and its two report lines: the status line
// (row 3) and the file line (row 4, names in capitals).
#pragma once

#include "common/console.h"
#include "common/text.h"

namespace kestrin {

// Clears the screen and draws rows 1 to 5; the colour is then 15 on 0.
void draw_panel(Console& c);
void show_status(Console& c, const Text& text);
void show_file(Console& c, const Text& file_name);

}  // namespace kestrin
