// A small reader of one JSON object whose values are strings, numbers, true,
// false or null, as the history file's lines are: enough to read each line
// back to its values without a library, and strict, so that a line that is
// no valid JSON fails the test.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace kestrin::testing {

struct JsonValue {
  enum class Kind { string, number, literal } kind = Kind::literal;
  std::string text;  // the string's UTF-8, the number's text, or the literal
  bool operator==(const JsonValue&) const = default;
};

// The members of the object by name; nothing when the text is not exactly
// one such object (blanks around it allowed), or a name comes twice.
std::optional<std::map<std::string, JsonValue>> read_json_object(const std::string& text);

}  // namespace kestrin::testing
