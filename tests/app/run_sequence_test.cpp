/*
 * Holds the run's step tables in code against the tables in the design document, so that neither
 * can change alone. Both sides are turned into the same rows of text: one parsed from the Markdown
 * table under a heading, the other built from the steps. They are then compared row by row, and on
 * a mismatch the code's table is printed as Markdown, ready to paste. A second test checks each
 * step's wording against its own flag for ending the run.
 */
#include "app/run_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace kestrin {
namespace {

struct Row {
  std::string step, phase, traps;
  bool operator==(const Row&) const = default;
};

// Strips blanks only, not tabs. A cell of nothing but blanks gives an empty string.
std::string trimmed(const std::string& t) {
  const size_t first = t.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

// The cells of a table row "| a | b | c |".
std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  // Drops the leading bar, so the line must not be empty. The closing bar adds no cell: "| 3 | x |
  // |" gives "3", "x" and "".
  std::istringstream in(line.substr(1));
  for (std::string cell; std::getline(in, cell, '|');) cells.push_back(trimmed(cell));
  return cells;
}

// The rows of the first table after the heading line, its head and the
// line under it left out.
std::vector<Row> doc_table(const std::string& heading) {
  // If the document cannot be opened, no rows are read and every row of the code is reported as
  // missing from it.
  std::ifstream doc(std::string(KESTRIN_SOURCE_DIR) + "/docs/design.md");
  std::vector<Row> rows;
  bool under_heading = false, in_table = false;
  int table_line = 0;
  for (std::string line; std::getline(doc, line);) {
    // The whole line must match, so a renamed heading also yields an empty table.
    if (line == heading) under_heading = true;
    if (!under_heading) continue;
    in_table = !line.empty() && line[0] == '|';
    if (!in_table && table_line > 0) break;
    if (!in_table || ++table_line <= 2) continue;
    const std::vector<std::string> cells = cells_of(line);
    rows.push_back({cells.size() > 0 ? cells[0] : "", cells.size() > 1 ? cells[1] : "",
                    cells.size() > 2 ? cells[2] : ""});
  }
  return rows;
}

std::vector<Row> code_table(std::span<const RunStep> steps) {
  std::vector<Row> rows;
  for (const RunStep& step : steps) {
    // A step numbered 0 appears in the document as "-".
    rows.push_back({step.number == 0 ? "-" : std::to_string(step.number), step.phase, step.traps});
  }
  return rows;
}

// The table as the doc is to hold it, for a failure's message.
std::string markdown(const std::vector<Row>& rows) {
  std::string out = "| Step | Phase | Trap |\n|---|---|---|\n";
  for (const Row& row : rows) {
    out += "| " + row.step + " | " + row.phase + " | " + row.traps + " |\n";
  }
  return out;
}

void expect_same_table(const std::string& heading, std::span<const RunStep> steps) {
  const std::vector<Row> doc = doc_table(heading);
  const std::vector<Row> code = code_table(steps);
  // Runs to the longer table, so extra rows on either side show up against "(no row)".
  for (size_t n = 0; n < std::max(doc.size(), code.size()); ++n) {
    const Row none{"(no row)", "", ""};
    const Row& d = n < doc.size() ? doc[n] : none;
    const Row& c = n < code.size() ? code[n] : none;
    EXPECT_TRUE(d == c) << "row " << n + 1 << " under \"" << heading << "\": the doc has\n  | "
                    << d.step << " | " << d.phase << " | " << d.traps << " |\nthe code\n  | "
                    << c.step << " | " << c.phase << " | " << c.traps << " |";
  }
  if (doc != code) ADD_FAILURE() << "the table the code holds:\n" << markdown(code);
}

TEST(RunTable, TheDesignsRunTablesAreTheStepsTheRunTakes) {
  expect_same_table("## One run", run_steps());
  expect_same_table("### `-NEWDAY`", new_day_steps());
}

// What a step says of the end of the run is what it does.
TEST(RunTable, AStepEndsTheRunExactlyWhenItSaysSo) {
  for (const std::span<const RunStep> steps : {run_steps(), new_day_steps()}) {
    for (const RunStep& step : steps) {
      const bool says = std::string(step.phase).find("ends the run") != std::string::npos;
      // Checked both ways: a step that ends the run must say so, and one that says so must do it.
      EXPECT_EQ(step.ends, says) << step.phase;
      if (step.ends) {
        EXPECT_NE(step.applies, nullptr) << "ends every run: " << step.phase;
      }
    }
  }
}

}  // namespace
}  // namespace kestrin
