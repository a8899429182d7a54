/*
 * Splits the compiler's output into lines, finds the first that reports an error, and only then
 * searches the lines above it for an indented one that says more. Indented lines in an output
 * without such a report are therefore ignored.
 */
#include "bulletin/compiler_report.h"

#include <vector>

namespace kestrin {

namespace {

std::vector<Text> lines_of(const Text& output) {
  std::vector<Text> lines;
  size_t from = 0;
  while (from < output.size()) {
    size_t end = output.find_first_of("\r\n", from);
    if (end == Text::npos) end = output.size();
    lines.push_back(output.substr(from, end - from));
    // Skips one character, so "\r\n" yields an extra empty line, which matches neither a report
    // nor an indented line.
    from = end + 1;
  }
  return lines;
}

// "*** N errors in compile ***" with N above 0, a missing input, or a file
// the compiler could not open.
bool reports_error(const Text& line) {
  if (line.find("File not found") != Text::npos || line.find("Error opening") != Text::npos) {
    return true;
  }
  const size_t at = line.find("errors in compile");
  if (at == Text::npos) return false;
  const Text before = trim_both(line.substr(0, at));
  // For "*** 10 errors in compile ***" the text before is "*** 10", its last non-digit is the
  // blank, and the count is "10".
  const size_t digits = before.find_last_not_of("0123456789");
  const Text count = digits == Text::npos ? before : before.substr(digits + 1);
  // A report without a number counts as an error; "0" or "00" does not.
  return count.empty() || count.find_first_not_of('0') != Text::npos;
}

bool is_indented(const Text& line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t') &&
         line.find_first_not_of(" \t") != Text::npos;
}

Text without_blanks(const Text& line) {
  const size_t first = line.find_first_not_of(" \t");
  const size_t last = line.find_last_not_of(" \t");
  return first == Text::npos ? Text() : line.substr(first, last - first + 1);
}

}  // namespace

Text compiler_error(const Text& output) {
  const std::vector<Text> lines = lines_of(output);
  for (size_t report = 0; report < lines.size(); ++report) {
    if (!reports_error(lines[report])) continue;
    for (size_t n = 0; n < report; ++n) {
      if (is_indented(lines[n])) return without_blanks(lines[n]);
    }
    return without_blanks(lines[report]);
  }
  return {};
}

}  // namespace kestrin
