#include "bulletin/template_line.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "text/error.h"
#include "text/number.h"

namespace kestrin {

namespace {

struct TokenRow {
  const char* name;
  bool caller_value;
};

#define KESTRIN_TOKEN_ROW(id, name, caller_value) {name, caller_value},
constexpr TokenRow token_rows[] = {KESTRIN_TOKENS(KESTRIN_TOKEN_ROW)};
#undef KESTRIN_TOKEN_ROW

constexpr bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

constexpr bool same_name(const char* a, const char* b) {
  for (int i = 0; i < 4; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Every name is "[" and three capitals, and no two are the same: a field is
// found by its name alone.
constexpr bool names_well_formed() {
  for (const TokenRow& row : token_rows) {
    const char* n = row.name;
    if (n[0] != '[' || !is_capital(n[1]) || !is_capital(n[2]) || !is_capital(n[3]) || n[4] != 0) {
      return false;
    }
    for (const TokenRow& other : token_rows) {
      if (&other != &row && same_name(other.name, n)) return false;
    }
  }
  return true;
}
static_assert(names_well_formed(), "a token name is not \"[\" and three capitals, or twice");

const std::array<Text, token_count> names = [] {
  std::array<Text, token_count> texts;
  for (int i = 0; i < token_count; ++i) texts[static_cast<size_t>(i)] = token_rows[i].name;
  return texts;
}();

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

// The bytes of a text that fitting keeps whole or leaves out, cut into
// units: one byte of the value text, or a unit of MECCA in the sysop's
// prefix, suffix and fill texts. Each unit remembers whether it came from the
// value, so that the brackets of a caller value can be doubled after fitting
// without touching the sysop's texts. The bytes are kept in one text, so
// that fitting measures and copies them without a text per unit.
struct Unit {
  long length = 0;
  bool from_value = false;
};
struct Atoms {
  Text bytes;
  std::vector<Unit> units;
};

long byte_count(const Atoms& atoms) { return length_of(atoms.bytes); }

void add_unit(Atoms& atoms, std::string_view bytes, bool from_value) {
  atoms.bytes += bytes;
  atoms.units.push_back({static_cast<long>(bytes.size()), from_value});
}

Atoms value_atoms(const Text& value) {
  Atoms out;
  out.bytes = value;
  out.units.assign(value.size(), Unit{1, true});
  return out;
}

// A text of the sysop's cut into MECCA's units, decided from its own bytes
// alone: a token from "[" to its "]" (to the text's end without one), a
// literal "[[", or any other single byte. A cut through a unit would leave
// a "[" open that swallows the rest of the bulletin line.
Atoms sysop_atoms(const Text& t) {
  Atoms out;
  out.bytes.reserve(t.size());
  for (size_t i = 0; i < t.size();) {
    size_t n = 1;
    if (t[i] == '[' && i + 1 < t.size() && t[i + 1] == '[') {
      n = 2;
    } else if (t[i] == '[') {
      const size_t close = t.find(']', i + 1);
      n = (close == Text::npos ? t.size() : close + 1) - i;
    }
    add_unit(out, std::string_view(t).substr(i, n), false);
    i += n;
  }
  return out;
}

// Fails, as a join of texts does, beyond the text limit.
void require_joinable(long a, long b) {
  if (a + b > max_text_length) fail(err::illegal_function_call);
}

void append(Atoms& a, const Atoms& b) {
  require_joinable(byte_count(a), byte_count(b));
  a.bytes += b.bytes;
  a.units.insert(a.units.end(), b.units.begin(), b.units.end());
}

Atoms joined(Atoms a, const Atoms& b) {
  append(a, b);
  return a;
}

void append_blanks(Atoms& atoms, long n) {
  if (n > 0) add_unit(atoms, Text(static_cast<size_t>(n), ' '), false);
}

// The units units[first, last) of atoms, whose bytes start at offset from.
void append_units(Atoms& out, const Atoms& atoms, size_t first, size_t last, long from) {
  long n = 0;
  for (size_t i = first; i < last; ++i) n += atoms.units[i].length;
  out.bytes.append(atoms.bytes, static_cast<size_t>(from), static_cast<size_t>(n));
  out.units.insert(out.units.end(), atoms.units.begin() + static_cast<long>(first),
                   atoms.units.begin() + static_cast<long>(last));
}

// The units within the first n bytes, and blanks to n bytes in place of a
// unit that the cut would split.
Atoms first_bytes(Atoms atoms, long n) {
  long length = 0;
  size_t kept = 0;
  while (kept < atoms.units.size() && length + atoms.units[kept].length <= n) {
    length += atoms.units[kept++].length;
  }
  if (kept == atoms.units.size()) return atoms;
  atoms.bytes.resize(static_cast<size_t>(length));
  atoms.units.resize(kept);
  append_blanks(atoms, n - length);
  return atoms;
}

// The same for the last n bytes, the blanks in front.
Atoms last_bytes(const Atoms& atoms, long n) {
  long length = 0;
  size_t first = atoms.units.size();
  while (first > 0 && length + atoms.units[first - 1].length <= n) {
    length += atoms.units[--first].length;
  }
  Atoms out;
  if (first > 0) append_blanks(out, n - length);
  append_units(out, atoms, first, atoms.units.size(), byte_count(atoms) - length);
  return out;
}

// How many copies of a unit of unit bytes bring have bytes to width or
// more; fails where joining one of them would.
long copies_to(long have, long unit, double width) {
  long copies = 0;
  for (long total = have; total < width; ++copies) {
    require_joinable(total, unit);
    total += unit;
  }
  return copies;
}

void add_copies(Atoms& out, const Atoms& unit, long copies) {
  const auto n = static_cast<size_t>(copies);
  out.bytes.reserve(out.bytes.size() + n * unit.bytes.size());
  out.units.reserve(out.units.size() + n * unit.units.size());
  for (size_t i = 0; i < n; ++i) append(out, unit);
}

// The unit added to out until out has width bytes or more.
void pad_to(Atoms& out, const Atoms& unit, double width) {
  add_copies(out, unit, copies_to(byte_count(out), byte_count(unit), width));
}

// The fill repeated and cut to its first n bytes.
Atoms repeated(const Atoms& fill, long n) {
  Atoms out;
  pad_to(out, fill, static_cast<double>(n));
  return first_bytes(std::move(out), n);
}

// Copies of the unit in front of the text until it has width bytes or more.
Atoms padded_in_front(const Atoms& text, const Atoms& unit, double width) {
  Atoms out;
  add_copies(out, unit, copies_to(byte_count(text), byte_count(unit), width));
  append(out, text);
  return out;
}

const Text one_blank = " ";

// The formatted text fitted to the field width (0 or more) by the alignment
// code.
Atoms fitted(Atoms text, const Text& alignment, double width, const Text& fill) {
  if (byte_count(text) > width) return first_bytes(std::move(text), to_integer(width));
  // An empty fill text could never reach the width: it pads with blanks.
  const Atoms unit = sysop_atoms(fill.empty() ? one_blank : fill);
  if (alignment == "10") {
    pad_to(text, unit, width);
    return first_bytes(std::move(text), to_integer(width));
  }
  if (alignment == "01") return last_bytes(padded_in_front(text, unit, width), to_integer(width));
  if (alignment == "00") {
    const double room = width - static_cast<double>(byte_count(text));
    const Atoms left = repeated(unit, to_integer(floor_of(room / 2)));
    const Atoms right = repeated(unit, to_integer(floor_of(room / 2 + 0.5)));
    return joined(joined(left, text), right);
  }
  return text;
}

struct Command {
  Text text;
  long length = 0;  // text length + 4 when recognised
  bool unclosed = false;
};

// The command whose opening pair stands at position at, its text running to
// the first closing pair after it. A command that would take text inserted
// for a caller value is not recognised and stays in the line as text.
Command command_at(const Text& line, long at, std::string_view open, std::string_view close,
                   const Spans& caller_text) {
  Command command;
  const auto from = static_cast<size_t>(at - 1);
  if (from >= line.size() || std::string_view(line).substr(from, 2) != open) return command;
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
// line is searched in upper case, from the name's first place in it.
long find_field(const Text& line, const Text& capitals, const Text& name, size_t first,
                const Spans& caller_text) {
  for (size_t found = first; found != Text::npos; found = capitals.find(name, found + 1)) {
    const long p = static_cast<long>(found) + 1;
    const long last = std::min(p + field_length - 1, length_of(line));
    if (!touches(caller_text, p, last)) return p;
  }
  return 0;
}

// The three capitals after "[" as one number, and a table of the tokens by
// that number modulo the smallest size in which no two names meet, so that
// a name is told from a bracket in one look instead of one per token.
constexpr unsigned name_key(char a, char b, char c) {
  return (static_cast<unsigned>(a - 'A') * 26 + static_cast<unsigned>(b - 'A')) * 26 +
         static_cast<unsigned>(c - 'A');
}

constexpr unsigned key_of(const TokenRow& row) {
  return name_key(row.name[1], row.name[2], row.name[3]);
}

constexpr unsigned max_table_size = 512;

constexpr bool keys_part(unsigned size) {
  bool taken[max_table_size] = {};
  for (const TokenRow& row : token_rows) {
    if (taken[key_of(row) % size]) return false;
    taken[key_of(row) % size] = true;
  }
  return true;
}

constexpr unsigned table_size = [] {
  unsigned size = token_count;
  while (!keys_part(size)) ++size;
  return size;
}();
static_assert(table_size <= max_table_size, "no table of the token names fits");

const auto tokens_by_key = [] {
  std::array<signed char, table_size> table{};
  table.fill(-1);
  for (int i = 0; i < token_count; ++i) {
    table[key_of(token_rows[i]) % table_size] = static_cast<signed char>(i);
  }
  return table;
}();

// The token whose name stands at offset at of the upper-case line, -1 for
// none.
int token_named_at(const Text& capitals, size_t at) {
  const char a = capitals[at + 1], b = capitals[at + 2], c = capitals[at + 3];
  if (!is_capital(a) || !is_capital(b) || !is_capital(c)) return -1;
  const int token = tokens_by_key[name_key(a, b, c) % table_size];
  if (token < 0) return -1;
  const char* name = token_rows[token].name;
  return a == name[1] && b == name[2] && c == name[3] ? token : -1;
}

// Where each token's name first stands in the upper-case line (npos for
// nowhere), found in one pass over its "[" instead of a search per name.
using FirstPlaces = std::array<size_t, token_count>;

FirstPlaces first_places(const Text& capitals) {
  FirstPlaces places;
  places.fill(Text::npos);
  for (size_t at = capitals.find('['); at != Text::npos && at + 4 <= capitals.size();
       at = capitals.find('[', at + 1)) {
    const int token = token_named_at(capitals, at);
    if (token >= 0 && places[static_cast<size_t>(token)] == Text::npos) {
      places[static_cast<size_t>(token)] = at;
    }
  }
  return places;
}

// The fitted text as it goes into the line: for a caller value each "["
// of the value doubled (MECCA's literal bracket), with the span it covers.
struct Insertion {
  Text text;
  long value_first = 0;  // offsets into text of the value's bytes; none when last < first
  long value_last = -1;
};

Insertion insertion_of(Atoms fit, bool caller_value) {
  Insertion out;
  if (!caller_value) {
    out.text = std::move(fit.bytes);
    return out;
  }
  out.text.reserve(fit.bytes.size());
  bool seen_value = false;
  size_t at = 0;
  for (const Unit& unit : fit.units) {
    const std::string_view bytes = std::string_view(fit.bytes).substr(at, unit.length);
    at += static_cast<size_t>(unit.length);
    if (!unit.from_value) {
      out.text += bytes;
      continue;
    }
    if (!seen_value) {
      out.value_first = length_of(out.text);
      seen_value = true;
    }
    out.text += bytes == "[" ? std::string_view("[[") : bytes;
    out.value_last = length_of(out.text) - 1;
  }
  // A longer text than the limit fails as a join beyond it would.
  require_joinable(length_of(out.text), 0);
  return out;
}

// A token field at its place in the line, with the commands after it.
struct FieldAt {
  Text text;  // the field's ten characters
  Text alignment;
  bool upper = false;
  double width = 0;
  Command prefix, suffix, fill;
  long commands = 0;  // the characters of the commands after the field
  UnclosedCommand unclosed = UnclosedCommand::none;
};

// The field at p: fails when the line's end cuts it short or its width is
// negative; a command without its closing pair is noted in unclosed.
FieldAt field_at(const Text& line, long p, const Spans& caller_text) {
  if (length_of(line) - p + 1 < field_length) {
    fail(err::illegal_function_call,
         "the field " + middle_part(line, p) + " is cut short by the end of the line");
  }
  FieldAt field;
  field.text = middle_part(line, p, field_length);
  field.alignment = middle_part(line, p + 4, 2);
  field.upper = middle_part(line, p + 6, 1) == "1";
  field.width = read_number(middle_part(line, p + 7, 2));
  const struct {
    Command FieldAt::*command;
    const char* open;
    const char* close;
    UnclosedCommand unclosed;
  } commands[] = {{&FieldAt::prefix, "[-", "-]", UnclosedCommand::prefix},
                  {&FieldAt::suffix, "[+", "+]", UnclosedCommand::suffix},
                  {&FieldAt::fill, "[=", "=]", UnclosedCommand::fill}};
  for (const auto& c : commands) {
    Command& command = field.*c.command;
    command = command_at(line, p + field_length + field.commands, c.open, c.close, caller_text);
    if (command.unclosed) {
      field.unclosed = c.unclosed;
      return field;
    }
    field.commands += command.length;
  }
  if (field.width < 0) {
    fail(err::illegal_function_call, "the field " + field.text + " has a negative width");
  }
  return field;
}

// The value with the field's prefix and suffix, fitted as the field says.
Insertion insertion_for(const FieldAt& field, Token token, const Text& value) {
  const bool upper = field.upper;
  // A text is copied only where its case changes.
  const auto sysop = [upper](const Text& t) {
    return upper ? sysop_atoms(upper_case(t)) : sysop_atoms(t);
  };
  Atoms formatted = sysop(field.prefix.text);
  append(formatted, upper ? value_atoms(upper_case(value)) : value_atoms(value));
  append(formatted, sysop(field.suffix.text));
  const Text& fill_text = field.fill.length > 0 ? field.fill.text : one_blank;
  return insertion_of(fitted(std::move(formatted), field.alignment, field.width, fill_text),
                      is_caller_value(token));
}

// The field at p and its commands replaced by the insertion; the spans of
// caller text after it move with the line, and the value's own joins them.
void replace_field(Text& line, Spans& caller_text, long p, const FieldAt& field,
                   const Insertion& insertion) {
  const long replaced_last = p + field_length - 1 + field.commands;
  const long replaced = std::min(replaced_last, length_of(line)) - p + 1;
  // The line fails as the join of its three parts would.
  require_joinable(length_of(line) - replaced, length_of(insertion.text));
  line.replace(static_cast<size_t>(p - 1), static_cast<size_t>(replaced), insertion.text);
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

}  // namespace

const Text& token_name(Token token) { return names[static_cast<size_t>(token)]; }

bool is_caller_value(Token token) { return token_rows[static_cast<size_t>(token)].caller_value; }

ExpandedLine expand_template_line(const Text& template_line, const TemplateValues& values) {
  Text line = template_line;
  Text capitals = upper_case(line);  // made again only when the line changes
  FirstPlaces firsts = first_places(capitals);
  Spans caller_text;
  for (int i = 0; i < token_count; ++i) {
    const Token token = static_cast<Token>(i);
    const long p =
        find_field(line, capitals, token_name(token), firsts[static_cast<size_t>(i)], caller_text);
    if (p == 0) continue;
    const FieldAt field = field_at(line, p, caller_text);
    if (field.unclosed != UnclosedCommand::none) return {{}, field.unclosed, field.text};
    replace_field(line, caller_text, p, field, insertion_for(field, token, values[token]));
    capitals = line;
    to_upper_case(capitals);
    firsts = first_places(capitals);
  }
  return {std::move(line), UnclosedCommand::none, {}};
}

}  // namespace kestrin
