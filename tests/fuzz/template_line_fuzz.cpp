// Template expansion of arbitrary Screen lines and values: no crash, no
// hang; a failure is only ever the error of a field cut short, a negative
// width or an overlong line. And caller text stays data: a "[" of a caller
// value always comes out doubled and never starts a field or a command, so
// the line expands exactly as it does with that "[" replaced by a byte that
// means nothing to MECCA, once that byte is turned back into "[[".
#include <cstdint>
#include <cstdlib>

#include "bulletin/template_line.h"
#include "text/error.h"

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

// A byte found nowhere in the line and the values, and not a letter that the
// case flag would change; 0 when every candidate is taken.
char unused_byte(const Text& line, const TemplateValues& values) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char c = static_cast<char>(b);
    bool used = line.find(c) != Text::npos;
    for (const Text& value : values.texts) used = used || value.find(c) != Text::npos;
    if (!used) return c;
  }
  return 0;
}

struct Outcome {
  bool failed = false;
  ExpandedLine expanded;
};

Outcome expand(const Text& line, const TemplateValues& values) {
  Outcome outcome;
  try {
    outcome.expanded = expand_template_line(line, values);
  } catch (const RunError& error) {
    if (error.number != err::illegal_function_call) std::abort();
    outcome.failed = true;
  }
  return outcome;
}

Text with_brackets_doubled_for(const Text& text, char stand_in) {
  Text out;
  for (const char c : text) out += c == stand_in ? Text("[[") : Text(1, c);
  return out;
}

void check_caller_brackets_stay_data(const Text& line, const TemplateValues& values,
                                     const Outcome& as_given) {
  const char stand_in = unused_byte(line, values);
  if (stand_in == 0) return;
  TemplateValues masked = values;
  for (int i = 0; i < token_count; ++i) {
    if (!is_caller_value(static_cast<Token>(i))) continue;
    for (char& c : masked.texts[static_cast<size_t>(i)]) {
      if (c == '[') c = stand_in;
    }
  }
  const Outcome plain = expand(line, masked);
  if (plain.failed != as_given.failed) std::abort();
  if (plain.failed) return;
  if (plain.expanded.unclosed != as_given.expanded.unclosed) std::abort();
  if (plain.expanded.unclosed != UnclosedCommand::none) return;
  if (with_brackets_doubled_for(plain.expanded.text, stand_in) != as_given.expanded.text) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = std::min(input.find('\0'), input.size());
  const Text line = input.substr(0, line_end);
  const TemplateValues values = values_from(input, line_end + 1);
  const Outcome outcome = expand(line, values);
  // A line without any "[" holds no field and stays as written.
  if (!outcome.failed && line.find('[') == Text::npos && outcome.expanded.text != line) {
    std::abort();
  }
  check_caller_brackets_stay_data(line, values, outcome);
  return 0;
}
