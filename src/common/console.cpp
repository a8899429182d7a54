#include "common/console.h"

namespace kestrin {

Console process_console() { return {}; }
void clear_screen(Console&) {}
void locate(Console& c, int row, int column) { c.row = row; c.column = column; }
void set_colour(Console& c, int fg, int bg) { c.fg = fg; c.bg = bg; }
void hide_cursor(Console& c) { c.cursor_visible = false; }
void put_text(Console&, const Text&) {}
void put_line_break(Console&) {}
void put_child_output(Console&, std::string_view) {}
void wait_for_key(Console&) {}
Text row_text(const Console&, int) { return {}; }
Text transcript(const Console&) { return {}; }
void finish_console(Console&, int) {}
std::string cp437_to_utf8(unsigned char byte) { return std::string(1, static_cast<char>(byte)); }

}  // namespace kestrin
