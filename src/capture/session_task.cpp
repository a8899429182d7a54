/*
 * Reads the decimal digits between "(task=" and ")" on the first line of the bytes; a part that is
 * missing, malformed or above most_task gives 0.
 */
#include "capture/session_task.h"

namespace kestrin {

int task_of_session_start(std::string_view bytes) {
  const size_t line_end = bytes.find_first_of("\r\n");
  const std::string_view line = bytes.substr(0, line_end);
  constexpr std::string_view task_part = "(task=";
  const size_t at = line.find(task_part);
  if (at == std::string_view::npos) return 0;
  int task = 0;
  size_t digit = at + task_part.size();
  for (; digit < line.size() && line[digit] >= '0' && line[digit] <= '9'; ++digit) {
    task = task * 10 + (line[digit] - '0');
    // Tested at each digit, so a long run of digits ends here before the int grows further.
    if (task > most_task) return 0;
  }
  if (digit == at + task_part.size() || digit >= line.size() || line[digit] != ')') return 0;
  return task;
}

}  // namespace kestrin
