#include "bulletin/token_values.h"

#include "common/number.h"

namespace kestrin {

namespace {

// A count shown by its whole part: the number text without its blank.
Text whole_part_text(double x) { return trim_both(number_text(to_single(floor_of(x)))); }

// A number text without its first character: the blank before a number
// that is not negative, the minus sign of one that is.
Text without_sign_position(const Text& number) { return middle_part(number, 2); }

}  // namespace

TemplateValues token_values(const Run& run) {
  const CallValues& call = run.call;
  const DailyTotals& totals = run.totals;
  TemplateValues v;
  v[Token::nod] = trim_both(run.settings.nd);
  v[Token::bbs] = run.settings.bb;
  v[Token::dte] = call.dte;
  v[Token::lon] = call.lon;
  v[Token::lof] = call.lof;
  v[Token::nme] = call.nme;
  v[Token::cty] = call.cty;
  v[Token::als] = call.als;
  v[Token::usr] = call.usr;
  v[Token::cal] = call.cal;
  v[Token::spd] = call.spd;
  v[Token::mns] = call.mns;
  v[Token::cln] = call.cln.empty() ? Text("1") : call.cln;
  v[Token::mss] = trim_both(integer_text(call.mss));
  v[Token::fld] = whole_part_text(call.fld);
  v[Token::flu] = whole_part_text(call.flu);
  v[Token::dlo] = without_sign_position(integer_text(call.dlo));
  v[Token::ulo] = without_sign_position(integer_text(call.ulo));
  v[Token::ton] = whole_part_text(totals.ton);
  v[Token::tdl] = without_sign_position(totals.tdl_text);
  v[Token::tul] = without_sign_position(totals.tul_text);
  v[Token::fdl] = without_sign_position(totals.fdl_text);
  v[Token::ful] = without_sign_position(totals.ful_text);
  v[Token::tms] = without_sign_position(totals.tms_text);
  return v;
}

}  // namespace kestrin
