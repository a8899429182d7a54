/*
 * The tests draw the panel on a Console of their own, in some cases write into it or below it,
 * then read the cell grid back and compare characters, colours and cursor. The panel takes rows 1
 * to 5: frame, title, status line, file line, frame. Status and file texts have columns 11 to 79
 * of rows 3 and 4, and later output starts in row 6. draw_panel has to come first, since the
 * checks count on its frame standing around those texts.
 */
#include "core/panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrin {
namespace {

// One run of cells in a row, both ends included and counted from 1 as on the screen. Where the
// character is left open, the colours are still compared.
struct Span {
  int row, first, last;
  unsigned char ch;  // 0: any character
  int fg, bg;
};

// The frame and the fixed texts of the panel, cell by cell.
const Span panel_spans[] = {
    {1, 1, 1, 0xDA, 0, 7},   {1, 2, 79, 0xC4, 0, 7},  {1, 80, 80, 0xBF, 15, 7},
    {2, 1, 1, 0xB3, 0, 7},   {2, 2, 79, 0, 9, 7},     {2, 80, 80, 0xB3, 15, 7},
    {3, 1, 1, 0xB3, 0, 7},   {3, 2, 2, ' ', 0, 7},    {3, 3, 9, 0, 1, 7},
    {3, 10, 79, ' ', 1, 7},  {3, 80, 80, 0xB3, 15, 7}, {4, 1, 1, 0xB3, 0, 7},
    {4, 2, 2, ' ', 0, 7},    {4, 3, 7, 0, 1, 7},      {4, 8, 79, ' ', 1, 7},
    {4, 80, 80, 0xB3, 15, 7}, {5, 1, 1, 0xC0, 0, 7},  {5, 2, 79, 0xC4, 15, 7},
    {5, 80, 80, 0xD9, 15, 7},
};

// Turns screen positions into array indexes, so row 3, column 80 is cells[2][79]. Callers keep row
// and column at 1 or more and inside the grid.
const Cell& cell(const Console& c, int row, int column) { return c.cells[row - 1][column - 1]; }

std::string cells_text(const Console& c, int row, int first, int last) {
  std::string out;
  for (int column = first; column <= last; ++column) out += static_cast<char>(cell(c, row, column).ch);
  return out;
}

TEST(Panel, FrameBytesAndColoursCellByCell) {
  Console c;
  draw_panel(c);
  for (const Span& s : panel_spans) {
    for (int column = s.first; column <= s.last; ++column) {
      SCOPED_TRACE("row " + std::to_string(s.row) + " column " + std::to_string(column));
      const Cell& got = cell(c, s.row, column);
      // Zero marks the title and the two labels, whose words are checked as strings instead.
      if (s.ch != 0) {
        EXPECT_EQ(got.ch, s.ch);
      }
      EXPECT_EQ(got.fg, s.fg);
      EXPECT_EQ(got.bg, s.bg);
    }
  }
  EXPECT_EQ(cells_text(c, 3, 3, 9), "STATUS:");
  EXPECT_EQ(cells_text(c, 4, 3, 7), "FILE:");
}

TEST(Panel, TitleLineIs78CharactersBeginningWithTheName) {
  Console c;
  draw_panel(c);
  const std::string title = cells_text(c, 2, 2, 79);
  EXPECT_EQ(title.substr(0, 15), " KESTRIN 1.0 - ");
  // The prefix is 15 characters long, so the search from index 15 demands some text after it; a
  // title filled up with blanks alone would fail.
  EXPECT_NE(title.find_first_not_of(' ', 15), std::string::npos);
}

TEST(Panel, DrawingLeavesCursorBelowPanelInBrightWhiteOnBlack) {
  Console c;
  draw_panel(c);
  EXPECT_EQ(c.row, 6);
  EXPECT_EQ(c.column, 1);
  EXPECT_EQ(c.fg, 15);
  EXPECT_EQ(c.bg, 0);
  EXPECT_EQ(row_text(c, 6), "");
}

TEST(Panel, StatusTextStartsInColumn11AndBlanksTheRestUpToTheFrame) {
  Console c;
  draw_panel(c);
  show_status(c, "A much longer status text than the next one");
  // The first text has 43 characters and reaches column 53. This one ends in column 16, so
  // leftovers would show from column 17 on.
  show_status(c, "Short.");
  EXPECT_EQ(cells_text(c, 3, 11, 16), "Short.");
  EXPECT_EQ(cells_text(c, 3, 17, 79), std::string(63, ' '));
  EXPECT_EQ(cell(c, 3, 80).ch, 0xB3);
  EXPECT_EQ(cell(c, 3, 11).fg, 11);
  EXPECT_EQ(cell(c, 3, 11).bg, 7);
  EXPECT_EQ(c.row, 4);
  EXPECT_EQ(c.column, 1);
  EXPECT_EQ(c.fg, 11);
}

TEST(Panel, StatusTextOf69CharactersFillsToColumn79AndLongerIsCut) {
  // Columns 11 to 79 are 69 cells: the first length fits exactly, the second is one too many, the
  // third would spill over two more rows.
  for (size_t length : {69u, 70u, 200u}) {
    Console c;
    draw_panel(c);
    const std::string text(length, 'x');
    show_status(c, text);
    EXPECT_EQ(cells_text(c, 3, 11, 79), std::string(69, 'x')) << length;
    EXPECT_EQ(cell(c, 3, 80).ch, 0xB3) << length;
    EXPECT_EQ(cells_text(c, 4, 1, 1), "\xB3") << length;
  }
}

TEST(Panel, FileLineShowsCapitalsOnlyForLettersAToZ) {
  Console c;
  draw_panel(c);
  show_status(c, "Reading configuration...");
  show_file(c, "c:\\max\\kestrin.cfg \x84");
  EXPECT_EQ(cells_text(c, 4, 11, 30), "C:\\MAX\\KESTRIN.CFG \x84");
  EXPECT_EQ(cell(c, 4, 11).fg, 11);
  EXPECT_EQ(c.row, 5);
  EXPECT_EQ(c.column, 1);
}

TEST(Panel, AFileNameTooLongForTheLineKeepsItsEndBehindThreeDots) {
  for (size_t length : {69u, 70u, 200u}) {
    SCOPED_TRACE(length);
    Console c;
    draw_panel(c);
    // The ending takes 8 characters, so the whole name has the wanted length. When it is cut, 3
    // dots, 58 letters and the ending make 69 again.
    const std::string name = std::string(length - 8, 'd') + "/end.cfg";
    show_status(c, "Reading configuration...");
    show_file(c, name);
    const std::string shown =
        length <= 69 ? std::string(length - 8, 'D') + "/END.CFG" : "..." + std::string(58, 'D') + "/END.CFG";
    EXPECT_EQ(cells_text(c, 4, 11, 79), shown);
    EXPECT_EQ(cell(c, 4, 80).ch, 0xB3);
  }
}

TEST(Panel, OutputBelowThePanelScrollsBeneathIt) {
  Console c;
  draw_panel(c);
  Console drawn = c;
  for (int n = 0; n < 30; ++n) {
    put_text(c, "output " + std::to_string(n));
    put_line_break(c);
  }
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(row_text(c, r), row_text(drawn, r)) << "row " << r;
  // Thirty breaks from row 6 would lead to row 36; eleven scrolls keep the cursor in row 25, so
  // outputs 0 to 10 are gone.
  EXPECT_EQ(row_text(c, 6), "output 11");
}

// A cause breaks at the last blank of a row; a path too long to move to the
// next row is cut where the row ends.
TEST(Panel, CauseBelowThePanelBreaksBetweenWordsAndLeavesTheCursorBelowIt) {
  // The path has 107 characters, more than a row of 80. After "rename " 73 of them fit in row 6
  // and 34 go on in row 7.
  const std::string path = "/bbs/" + std::string(90, 'd') + "/callers.mec";
  const struct {
    std::string cause;
    std::vector<std::string> rows;
  } cases[] = {
      {"open day.scr: No such file or directory (error 53)",
       {"open day.scr: No such file or directory (error 53)"}},
      {std::string(69, 'a') + " bbbbbbbbbb cc", {std::string(69, 'a') + " bbbbbbbbbb", "cc"}},
      {"rename " + path + ": Permission denied",
       {("rename " + path).substr(0, 80), ("rename " + path).substr(80) + ": Permission denied"}},
  };
  for (const auto& k : cases) {
    Console c;
    draw_panel(c);
    show_cause(c, 6, k.cause);
    for (size_t i = 0; i < k.rows.size(); ++i) {
      EXPECT_EQ(row_text(c, 6 + static_cast<int>(i)), k.rows[i]) << k.cause;
    }
    // A cause of one row leaves the cursor in row 7, one of two rows in row 8.
    EXPECT_EQ(c.row, 6 + static_cast<int>(k.rows.size()));
    EXPECT_EQ(c.column, 1);
    EXPECT_EQ(cell(c, 6, 1).fg, 7);
    EXPECT_EQ(cell(c, 6, 1).bg, 0);
  }
}

}  // namespace
}  // namespace kestrin
