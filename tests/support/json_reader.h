// A small reader of one JSON object whose values are strings, numbers, true,
// false or null, as the history file's lines are: enough to read each line
// back to its values without a library, and strict, so that a line that is
// no valid JSON fails the test.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrin::testing {

struct JsonValue {
  enum class Kind { string, number, literal } kind = Kind::literal;
  std::string text;  // the string's UTF-8, the number's text, or the literal
  bool operator==(const JsonValue&) const = default;
};

// The members of the object by name; nothing when the text is not exactly
// one such object (blanks around it allowed), or a name comes twice.
using JsonObject = std::map<std::string, JsonValue>;
std::optional<JsonObject> read_json_object(const std::string& text);

// The objects of a JSON Lines text, one a line, each line ended by LF;
// nothing when a line is no such object or the last one has no LF.
std::optional<std::vector<JsonObject>> read_json_lines(const std::string& text);

}  // namespace kestrin::testing
