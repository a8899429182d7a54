// Template expansion of arbitrary Screen lines and values: no crash, no
// hang; a failure is only ever the error of a field cut short, a negative
// width or an overlong line.
#include <cstdint>
#include <cstdlib>

#include "bulletin/template_line.h"
#include "common/error.h"

using namespace kestrin;

namespace {

// Input: the line, then the value texts, separated by byte 0.
TemplateValues values_from(const Text& input, size_t from) {
  TemplateValues values;
  for (int i = 0; i < token_count && from <= input.size(); ++i) {
    const size_t end = std::min(input.find('\0', from), input.size());
    values.texts[static_cast<size_t>(i)] = input.substr(from, end - from);
    from = end + 1;
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = std::min(input.find('\0'), input.size());
  const Text line = input.substr(0, line_end);
  const TemplateValues values = values_from(input, line_end + 1);
  try {
    const ExpandedLine expanded = expand_template_line(line, values);
    // A line without any "[" holds no field and stays as written.
    if (line.find('[') == Text::npos && expanded.text != line) std::abort();
  } catch (const RunError& error) {
    if (error.number != err::illegal_function_call) std::abort();
  }
  return 0;
}
