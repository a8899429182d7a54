#include "bulletin/template_line.h"

#include <algorithm>
#include <vector>

#include "common/error.h"
#include "common/number.h"

namespace kestrin {

namespace {

const std::array<Text, token_count> names = {
    "[BBS", "[LON", "[LOF", "[MNS", "[DLO", "[ULO", "[MSS", "[DTE", "[CAL", "[ALS", "[USR", "[CLN",
    "[SPD", "[TDL", "[TUL", "[FDL", "[FUL", "[TMS", "[NME", "[FLD", "[FLU", "[CTY", "[TON", "[NOD",
};

// The characters of a token field before its commands.
constexpr long field_length = 10;

// Positions (1-based, inclusive) of the text inserted for a caller value.
struct Span {
  long first;
  long last;
};
using Spans = std::vector<Span>;

bool touches(const Spans& spans, long first, long last) {
  return std::any_of(spans.begin(), spans.end(),
                     [&](const Span& s) { return first <= s.last && s.first <= last; });
}

// A text whose every byte remembers whether it came from the value text, so
// that the brackets of a caller value can be doubled after fitting without
// touching the sysop's prefix, suffix and fill texts.
struct MarkedText {
  Text text;
  std::string from_value;  // 1 or 0 for each byte of text
};

MarkedText plain(const Text& t) { return {t, std::string(t.size(), 0)}; }
MarkedText value_text(const Text& t) { return {t, std::string(t.size(), 1)}; }

MarkedText concat(const MarkedText& a, const MarkedText& b) {
  return {join(a.text, b.text), a.from_value + b.from_value};
}

MarkedText first_chars(const MarkedText& t, long n) {
  return {left_part(t.text, n), left_part(t.from_value, n)};
}

MarkedText last_chars(const MarkedText& t, long n) {
  return {right_part(t.text, n), right_part(t.from_value, n)};
}

// The fill text repeated and cut to its first n characters.
Text repeated(const Text& fill, long n) {
  Text out;
  while (length_of(out) < n) out = join(out, fill);
  return left_part(out, n);
}

// The formatted text fitted to the field width (0 or more) by the alignment
// code.
MarkedText fitted(const MarkedText& text, const Text& alignment, double width, const Text& fill) {
  if (length_of(text.text) > width) return first_chars(text, to_integer(width));
  // An empty fill text could never reach the width: it pads with blanks.
  const MarkedText unit = plain(fill.empty() ? Text(" ") : fill);
  MarkedText out = text;
  if (alignment == "10") {
    while (length_of(out.text) < width) out = concat(out, unit);
    return first_chars(out, to_integer(width));
  }
  if (alignment == "01") {
    while (length_of(out.text) < width) out = concat(unit, out);
    return last_chars(out, to_integer(width));
  }
  if (alignment == "00") {
    const double room = width - static_cast<double>(length_of(text.text));
    const Text left = repeated(unit.text, to_integer(floor_of(room / 2)));
    const Text right = repeated(unit.text, to_integer(floor_of(room / 2 + 0.5)));
    return concat(concat(plain(left), text), plain(right));
  }
  return out;
}

struct Command {
  Text text;
  long length = 0;  // text length + 4 when recognised
  bool unclosed = false;
};

// The command whose opening pair stands at position at, its text running to
// the first closing pair after it. A command that would take text inserted
// for a caller value is not recognised and stays in the line as text.
Command command_at(const Text& line, long at, const Text& open, const Text& close,
                   const Spans& caller_text) {
  Command command;
  if (middle_part(line, at, 2) != open) return command;
  const size_t found = line.find(close, static_cast<size_t>(at + 1));
  if (found == Text::npos) {
    command.unclosed = true;
    return command;
  }
  const long close_at = static_cast<long>(found) + 1;
  if (touches(caller_text, at, close_at + 1)) return command;
  command.text = middle_part(line, at + 2, close_at - at - 2);
  command.length = length_of(command.text) + 4;
  return command;
}

// The position of the first occurrence of the token name whose field lies
// outside the text inserted for caller values; 0 when there is none.
long find_field(const Text& line, const Text& name, const Spans& caller_text) {
  const Text upper = upper_case(line);
  for (size_t from = 0;;) {
    const size_t found = upper.find(name, from);
    if (found == Text::npos) return 0;
    const long p = static_cast<long>(found) + 1;
    const long last = std::min(p + field_length - 1, length_of(line));
    if (!touches(caller_text, p, last)) return p;
    from = found + 1;
  }
}

// The fitted text as it goes into the line: for a caller value each "["
// of the value doubled (MECCA's literal bracket), with the span it covers.
struct Insertion {
  Text text;
  long value_first = 0;  // offsets into text of the value's bytes; none when last < first
  long value_last = -1;
};

Insertion insertion_of(const MarkedText& fit, bool caller_value) {
  if (!caller_value) return {fit.text};
  Insertion out;
  bool seen_value = false;
  for (size_t i = 0; i < fit.text.size(); ++i) {
    const bool from_value = fit.from_value[i] != 0;
    if (from_value && !seen_value) {
      out.value_first = length_of(out.text);
      seen_value = true;
    }
    const Text byte(1, fit.text[i]);
    out.text = join(out.text, from_value && byte == "[" ? Text("[[") : byte);
    if (from_value) out.value_last = length_of(out.text) - 1;
  }
  return out;
}

}  // namespace

const Text& token_name(Token token) { return names[static_cast<size_t>(token)]; }

bool is_caller_value(Token token) {
  switch (token) {
    case Token::nme:
    case Token::cty:
    case Token::als:
    case Token::usr:
    case Token::cal:
    case Token::mns:
    case Token::spd:
      return true;
    default:
      return false;
  }
}

ExpandedLine expand_template_line(const Text& template_line, const TemplateValues& values) {
  Text line = template_line;
  Spans caller_text;
  for (int i = 0; i < token_count; ++i) {
    const Token token = static_cast<Token>(i);
    const long p = find_field(line, token_name(token), caller_text);
    if (p == 0) continue;
    if (length_of(line) - p + 1 < field_length) {
      fail(err::illegal_function_call,
           "the field " + middle_part(line, p) + " is cut short by the end of the line");
    }
    const Text field = middle_part(line, p, field_length);

    const Text alignment = middle_part(line, p + 4, 2);
    const bool upper = middle_part(line, p + 6, 1) == "1";
    const double width = read_number(middle_part(line, p + 7, 2));

    const Command prefix = command_at(line, p + 10, "[-", "-]", caller_text);
    if (prefix.unclosed) return {{}, UnclosedCommand::prefix, field};
    long commands = prefix.length;
    const Command suffix = command_at(line, p + 10 + commands, "[+", "+]", caller_text);
    if (suffix.unclosed) return {{}, UnclosedCommand::suffix, field};
    commands += suffix.length;
    const Command fill = command_at(line, p + 10 + commands, "[=", "=]", caller_text);
    if (fill.unclosed) return {{}, UnclosedCommand::fill, field};
    commands += fill.length;
    if (width < 0) fail(err::illegal_function_call, "the field " + field + " has a negative width");

    MarkedText formatted =
        concat(concat(plain(prefix.text), value_text(values[token])), plain(suffix.text));
    if (upper) formatted.text = upper_case(formatted.text);
    const Text fill_text = fill.length > 0 ? fill.text : Text(" ");
    const Insertion insertion =
        insertion_of(fitted(formatted, alignment, width, fill_text), is_caller_value(token));

    const long replaced_last = p + field_length - 1 + commands;
    line = join(join(left_part(line, p - 1), insertion.text), middle_part(line, replaced_last + 1));
    const long shift = length_of(insertion.text) - (replaced_last - p + 1);
    for (Span& span : caller_text) {
      if (span.first > replaced_last) {
        span.first += shift;
        span.last += shift;
      }
    }
    if (insertion.value_last >= insertion.value_first) {
      caller_text.push_back({p + insertion.value_first, p + insertion.value_last});
    }
  }
  return {line, UnclosedCommand::none, {}};
}

}  // namespace kestrin
