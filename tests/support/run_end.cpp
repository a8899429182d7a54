#include "support/run_end.h"

#include "run/traps.h"

namespace kestrin::testing {

int status_of(Run& run, const std::function<void()>& unit) {
  try {
    guarded(run, unit);
    return -1;
  } catch (const RunEnd& end) {
    return end.status;
  }
}

namespace {

std::string from_column_11(const Console& console, int row) {
  const std::string text = row_text(console, row);
  return text.size() > 10 ? text.substr(10) : std::string();
}

}  // namespace

std::string status_line(const Console& console) { return from_column_11(console, 3); }
std::string file_line(const Console& console) { return from_column_11(console, 4); }

}  // namespace kestrin::testing
