/*
 * Builds and throws the runtime's errors and words them from one table. A cause may be empty from
 * the throw onwards; the functions that show or extend it then fall back on the number's message.
 */
#include "text/error.h"

#include <utility>

namespace kestrin {

namespace {

struct ErrorRow {
  int number;
  const char* message;
};

#define KESTRIN_ERROR_ROW(name, number, message) {number, message},
constexpr ErrorRow error_rows[] = {KESTRIN_ERRORS(KESTRIN_ERROR_ROW)};
#undef KESTRIN_ERROR_ROW

// In rising order, so that no number is given twice.
constexpr bool numbers_rise() {
  // Comparing neighbours is enough: if each number is below the next, no two can be equal.
  for (int i = 1; i < error_count; ++i) {
    if (error_rows[i - 1].number >= error_rows[i].number) return false;
  }
  return true;
}
static_assert(numbers_rise(),
              "the error table's numbers do not rise: one is out of order or twice");

}  // namespace

void fail(int number) { throw RunError{number, {}}; }

void fail(int number, std::string cause) { throw RunError{number, std::move(cause)}; }

void fail_on(const std::string& path, int number, std::string cause) {
  throw RunError{number, std::move(cause), path};
}

void place_cause(RunError& error, const std::string& where) {
  error.cause = where + ": " + (error.cause.empty() ? error_message(error.number) : error.cause);
}

std::string shown_cause(const RunError& error) {
  const std::string cause = error.cause.empty() ? error_message(error.number) : error.cause;
  // Number 61 without a cause gives "Disk full (error 61)".
  return cause + " (error " + std::to_string(error.number) + ")";
}

std::string error_message(int number) {
  for (const ErrorRow& row : error_rows) {
    if (row.number == number) return row.message;
  }
  return "Unprintable error";
}

}  // namespace kestrin
