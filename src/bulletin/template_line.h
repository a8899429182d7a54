// One template line of the Screen file expanded with given value texts: the
// token fields found in their search order, their prefix, suffix and fill
// commands, and the value fitted to the field width. Pure (no files, no run
// state), so it can be tested and fuzzed on its own.
//
// The values that come from the caller and the log (name, city, alias, user
// number, calls, minutes, speed, logon and logoff time) are data, never
// MECCA: each "[" in them is doubled once the field is fitted, and no token
// field is recognised in the text inserted for them. MECCA in the sysop's
// prefix, suffix and fill texts is kept whole or left out by a cut, never
// split.
#pragma once

#include <array>

#include "text/text.h"

namespace kestrin {

// The token table, in the order in which each line is searched for the
// tokens: the enum value, the name in the Screen file ("[" and three
// capitals), and whether the value comes from the caller and the log (the
// nine caller values) or from the sysop and the run. Token, token_count and
// the names all follow from it.
// clang-format off
#define KESTRIN_TOKENS(TOKEN) \
  TOKEN(bbs, "[BBS", false)   \
  TOKEN(lon, "[LON", true)    \
  TOKEN(lof, "[LOF", true)    \
  TOKEN(mns, "[MNS", true)    \
  TOKEN(dlo, "[DLO", false)   \
  TOKEN(ulo, "[ULO", false)   \
  TOKEN(mss, "[MSS", false)   \
  TOKEN(dte, "[DTE", false)   \
  TOKEN(cal, "[CAL", true)    \
  TOKEN(als, "[ALS", true)    \
  TOKEN(usr, "[USR", true)    \
  TOKEN(cln, "[CLN", false)   \
  TOKEN(spd, "[SPD", true)    \
  TOKEN(tdl, "[TDL", false)   \
  TOKEN(tul, "[TUL", false)   \
  TOKEN(fdl, "[FDL", false)   \
  TOKEN(ful, "[FUL", false)   \
  TOKEN(tms, "[TMS", false)   \
  TOKEN(nme, "[NME", true)    \
  TOKEN(fld, "[FLD", false)   \
  TOKEN(flu, "[FLU", false)   \
  TOKEN(cty, "[CTY", true)    \
  TOKEN(ton, "[TON", false)   \
  TOKEN(nod, "[NOD", false)
// clang-format on

#define KESTRIN_TOKEN_VALUE(id, name, caller_value) id,
enum class Token { KESTRIN_TOKENS(KESTRIN_TOKEN_VALUE) };
#undef KESTRIN_TOKEN_VALUE

#define KESTRIN_TOKEN_ONE(id, name, caller_value) +1
constexpr int token_count = 0 KESTRIN_TOKENS(KESTRIN_TOKEN_ONE);
#undef KESTRIN_TOKEN_ONE

// "[BBS", "[LON", ...: "[" and three capitals.
const Text& token_name(Token token);

// True for the nine values that come from the caller and the log.
bool is_caller_value(Token token);

// The value text of every token, indexed by Token.
struct TemplateValues {
  std::array<Text, token_count> texts;

  Text& operator[](Token token) { return texts[static_cast<size_t>(token)]; }
  const Text& operator[](Token token) const { return texts[static_cast<size_t>(token)]; }
};

// A command whose closing pair is missing from the rest of the line.
enum class UnclosedCommand { none, prefix, suffix, fill };

struct ExpandedLine {
  Text text;  // meaningful only when unclosed is none
  UnclosedCommand unclosed = UnclosedCommand::none;
  Text field;  // the token field (ten characters) that the unclosed command follows
};

// Fails with error 5, with a cause that names the field, when a token field
// is cut short by the end of the line or its width reads as a negative
// number; also when the line outgrows the text limit.
ExpandedLine expand_template_line(const Text& line, const TemplateValues& values);

}  // namespace kestrin
