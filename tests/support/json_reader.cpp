/*
 * Parses JSON in one pass over a Reader, whose offset is the state shared by the functions: each
 * moves it past what it accepts and gives nothing at the first departure from the grammar.
 * read_json_object calls read_string and read_value for each member, then demands the end of the
 * text; read_json_lines cuts a text at its LFs and hands it each piece. A failure does not put the
 * offset back, so the callers give up at once.
 */
#include "support/json_reader.h"

#include <cctype>

namespace kestrin::testing {

namespace {

struct Reader {
  // Held by reference, so the text must outlive the Reader.
  const std::string& text;
  std::size_t at = 0;

  bool done() const { return at >= text.size(); }
  void skip_blanks() {
    while (!done() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' ||
                       text[at] == '\r')) {
      ++at;
    }
  }
  // Blanks are skipped even when c is not there, but nothing else is consumed, so a failed
  // take(',') can be followed by take('}').
  bool take(char c) {
    skip_blanks();
    if (done() || text[at] != c) return false;
    ++at;
    return true;
  }
};

// u comes from four hex digits, so it is at most 0xFFFF and its 16 bits fit the last branch (4 + 6
// + 6). 0xE9 takes the middle one and gives the bytes C3 A9.
void put_utf8(std::string& out, unsigned u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::optional<std::string> read_string(Reader& r) {
  if (!r.take('"')) return std::nullopt;
  std::string out;
  while (!r.done()) {
    // Unsigned, because a UTF-8 byte from 0x80 up could be negative as a plain char and be refused
    // as a control byte below.
    const unsigned char c = static_cast<unsigned char>(r.text[r.at++]);
    if (c == '"') return out;
    if (c < 0x20) return std::nullopt;  // raw control bytes are not allowed
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (r.done()) return std::nullopt;
    const char e = r.text[r.at++];
    switch (e) {
      case '"': case '\\': case '/': out += e; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        // Checked once for all four digits, so the loop can index without looking for the end.
        if (r.at + 4 > r.text.size()) return std::nullopt;
        unsigned u = 0;
        for (int i = 0; i < 4; ++i) {
          const char h = r.text[r.at++];
          if (!std::isxdigit(static_cast<unsigned char>(h))) return std::nullopt;
          // For 00e9, u goes 0, 0, 14, 233.
          u = u * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                 ? h - '0'
                                                 : std::tolower(h) - 'a' + 10);
        }
        put_utf8(out, u);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<JsonValue> read_value(Reader& r) {
  r.skip_blanks();
  if (r.done()) return std::nullopt;
  if (r.text[r.at] == '"') {
    auto s = read_string(r);
    if (!s) return std::nullopt;
    return JsonValue{JsonValue::Kind::string, *s};
  }
  for (const char* literal : {"true", "false", "null"}) {
    const std::string word = literal;
    // compare stops at the end of the text, so a cut-off "tru" does not match. In "truex" the x
    // stays unread, and the caller refuses it as neither a comma nor a closing brace.
    if (r.text.compare(r.at, word.size(), word) == 0) {
      r.at += word.size();
      return JsonValue{JsonValue::Kind::literal, word};
    }
  }
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  const std::size_t start = r.at;
  if (r.text[r.at] == '-') ++r.at;
  const auto digits = [&] {
    const std::size_t from = r.at;
    while (!r.done() && std::isdigit(static_cast<unsigned char>(r.text[r.at]))) ++r.at;
    return r.at - from;
  };
  const std::size_t whole_start = r.at;
  const std::size_t whole = digits();
  // A lone 0 passes, 01 is refused for its leading zero, and a bare minus or a stray letter has no
  // digits at all.
  if (whole == 0 || (whole > 1 && r.text[whole_start] == '0')) return std::nullopt;
  if (!r.done() && r.text[r.at] == '.') {
    ++r.at;
    if (digits() == 0) return std::nullopt;
  }
  if (!r.done() && (r.text[r.at] == 'e' || r.text[r.at] == 'E')) {
    ++r.at;
    if (!r.done() && (r.text[r.at] == '+' || r.text[r.at] == '-')) ++r.at;
    if (digits() == 0) return std::nullopt;
  }
  // The number stays as written, so 1 and 1.0 compare as different values.
  return JsonValue{JsonValue::Kind::number, r.text.substr(start, r.at - start)};
}

}  // namespace

std::optional<JsonObject> read_json_object(const std::string& text) {
  Reader r{text};
  std::map<std::string, JsonValue> members;
  if (!r.take('{')) return std::nullopt;
  if (!r.take('}')) {
    // A comma must be followed by another member: in {"a":1,} read_string meets the brace instead
    // of a quote and fails.
    do {
      r.skip_blanks();
      auto name = read_string(r);
      if (!name || !r.take(':')) return std::nullopt;
      auto value = read_value(r);
      if (!value || !members.emplace(*name, *value).second) return std::nullopt;
    } while (r.take(','));
    if (!r.take('}')) return std::nullopt;
  }
  r.skip_blanks();
  if (!r.done()) return std::nullopt;
  return members;
}

std::optional<std::vector<JsonObject>> read_json_lines(const std::string& text) {
  std::vector<JsonObject> objects;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::optional<JsonObject> object = read_json_object(text.substr(start, end - start));
    if (!object) return std::nullopt;
    objects.push_back(*object);
  }
  // start is now just past the last LF, so anything left is a line without its end. An empty text
  // passes and gives an empty list.
  if (start != text.size()) return std::nullopt;
  return objects;
}

}  // namespace kestrin::testing
