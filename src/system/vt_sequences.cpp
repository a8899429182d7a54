#include "system/vt_sequences.h"

namespace kestrin::vt {

namespace {

const std::string csi = "\x1b[";

// The PC numbers its colours blue, green, red by bits 0, 1, 2; ANSI numbers
// them red, green, blue.
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int sgr_code(int colour, int normal_base, int bright_base) {
  const int c = colour & 15;
  return (c < 8 ? normal_base : bright_base) + ansi_of_pc[c & 7];
}

}  // namespace

std::string colour(int fg, int bg) {
  return csi + std::to_string(sgr_code(fg, 30, 90)) + ";" + std::to_string(sgr_code(bg, 40, 100)) +
         "m";
}

std::string cursor_to(int row, int column) {
  return csi + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string clear() { return csi + "2J" + csi + "H"; }

std::string hide_cursor() { return csi + "?25l"; }

std::string restore(bool colours_used) {
  return (colours_used ? csi + "0m" : "") + csi + "?25h";
}

// A scrolling region keeps the rows above it in place and a taller terminal
// in step with the 25-row model; it is set only for the one line feed, so
// nothing is left to undo at exit.
std::string scroll_up(int top, int bottom) {
  return csi + std::to_string(top) + ";" + std::to_string(bottom) + "r" + cursor_to(bottom, 1) +
         "\n" + csi + "r";
}

}  // namespace kestrin::vt
