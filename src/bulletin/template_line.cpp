#include "bulletin/template_line.h"

#include <algorithm>
#include <vector>

#include "text/error.h"
#include "text/number.h"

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

// A run of bytes that fitting keeps whole or leaves out: one byte of the
// value text, or a unit of MECCA in the sysop's prefix, suffix and fill
// texts. Each remembers whether it came from the value, so that the brackets
// of a caller value can be doubled after fitting without touching the
// sysop's texts.
struct Atom {
  Text bytes;
  bool from_value = false;
};
using Atoms = std::vector<Atom>;

long byte_count(const Atoms& atoms) {
  long n = 0;
  for (const Atom& a : atoms) n += length_of(a.bytes);
  return n;
}

Atoms value_atoms(const Text& value) {
  Atoms out;
  for (const char c : value) out.push_back({Text(1, c), true});
  return out;
}

// A text of the sysop's cut into MECCA's units, decided from its own bytes
// alone: a token from "[" to its "]" (to the text's end without one), a
// literal "[[", or any other single byte. A cut through a unit would leave
// a "[" open that swallows the rest of the bulletin line.
Atoms sysop_atoms(const Text& t) {
  Atoms out;
  for (size_t i = 0; i < t.size();) {
    size_t n = 1;
    if (t[i] == '[' && i + 1 < t.size() && t[i + 1] == '[') {
      n = 2;
    } else if (t[i] == '[') {
      const size_t close = t.find(']', i + 1);
      n = (close == Text::npos ? t.size() : close + 1) - i;
    }
    out.push_back({t.substr(i, n), false});
    i += n;
  }
  return out;
}

// Fails, as a join of texts does, beyond the text limit.
Atoms joined(Atoms a, const Atoms& b) {
  if (byte_count(a) + byte_count(b) > max_text_length) fail(err::illegal_function_call);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Atoms blanks(long n) { return n > 0 ? Atoms{{Text(static_cast<size_t>(n), ' '), false}} : Atoms{}; }

// The atoms within the first n bytes, and blanks to n bytes in place of a
// unit that the cut would split.
Atoms first_bytes(const Atoms& atoms, long n) {
  Atoms out;
  long length = 0;
  for (const Atom& a : atoms) {
    if (length + length_of(a.bytes) > n) return joined(out, blanks(n - length));
    out.push_back(a);
    length += length_of(a.bytes);
  }
  return out;
}

// The same for the last n bytes, the blanks in front.
Atoms last_bytes(const Atoms& atoms, long n) {
  const Atoms reversed(atoms.rbegin(), atoms.rend());
  const Atoms kept = first_bytes(reversed, n);
  return Atoms(kept.rbegin(), kept.rend());
}

// The fill repeated and cut to its first n bytes.
Atoms repeated(const Atoms& fill, long n) {
  Atoms out;
  while (byte_count(out) < n) out = joined(out, fill);
  return first_bytes(out, n);
}

// The formatted text fitted to the field width (0 or more) by the alignment
// code.
Atoms fitted(const Atoms& text, const Text& alignment, double width, const Text& fill) {
  if (byte_count(text) > width) return first_bytes(text, to_integer(width));
  // An empty fill text could never reach the width: it pads with blanks.
  const Atoms unit = sysop_atoms(fill.empty() ? Text(" ") : fill);
  Atoms out = text;
  if (alignment == "10") {
    while (byte_count(out) < width) out = joined(out, unit);
    return first_bytes(out, to_integer(width));
  }
  if (alignment == "01") {
    while (byte_count(out) < width) out = joined(unit, out);
    return last_bytes(out, to_integer(width));
  }
  if (alignment == "00") {
    const double room = width - static_cast<double>(byte_count(text));
    const Atoms left = repeated(unit, to_integer(floor_of(room / 2)));
    const Atoms right = repeated(unit, to_integer(floor_of(room / 2 + 0.5)));
    return joined(joined(left, text), right);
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
// outside the text inserted for caller values; 0 when there is none. The
// line is searched in upper case.
long find_field(const Text& line, const Text& capitals, const Text& name,
                const Spans& caller_text) {
  for (size_t from = 0;;) {
    const size_t found = capitals.find(name, from);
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

Insertion insertion_of(const Atoms& fit, bool caller_value) {
  Insertion out;
  bool seen_value = false;
  for (const Atom& a : fit) {
    if (!caller_value || !a.from_value) {
      out.text += a.bytes;
      continue;
    }
    if (!seen_value) {
      out.value_first = length_of(out.text);
      seen_value = true;
    }
    out.text += a.bytes == "[" ? Text("[[") : a.bytes;
    out.value_last = length_of(out.text) - 1;
  }
  // A longer text than the limit fails as a join beyond it would.
  return {join(out.text, Text{}), out.value_first, out.value_last};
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
    case Token::lon:
    case Token::lof:
      return true;
    default:
      return false;
  }
}

ExpandedLine expand_template_line(const Text& template_line, const TemplateValues& values) {
  Text line = template_line;
  Text capitals = upper_case(line);  // made again only when the line changes
  Spans caller_text;
  for (int i = 0; i < token_count; ++i) {
    const Token token = static_cast<Token>(i);
    const long p = find_field(line, capitals, token_name(token), caller_text);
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

    const auto cased = [upper](const Text& t) { return upper ? upper_case(t) : t; };
    const Atoms formatted =
        joined(joined(sysop_atoms(cased(prefix.text)), value_atoms(cased(values[token]))),
               sysop_atoms(cased(suffix.text)));
    const Text fill_text = fill.length > 0 ? fill.text : Text(" ");
    const Insertion insertion =
        insertion_of(fitted(formatted, alignment, width, fill_text), is_caller_value(token));

    const long replaced_last = p + field_length - 1 + commands;
    line = join(join(left_part(line, p - 1), insertion.text), middle_part(line, replaced_last + 1));
    capitals = upper_case(line);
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
