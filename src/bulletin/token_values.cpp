#include "bulletin/token_values.h"

#include "core/node_names.h"
#include "text/number.h"

namespace kestrin {

namespace {

// A count shown by its whole part: the number text without its blank.
Text whole_part_text(double x) { return trim_both(number_text(to_single(floor_of(x)))); }

// A number text without its first character: the blank before a number
// that is not negative, the minus sign of one that is.
Text without_sign_position(const Text& number) { return middle_part(number, 2); }

}  // namespace

// The token table: which value each token shows, and how.
TemplateValues token_values(const CallValues& call, const DailyTotals& totals,
                            const Settings& settings) {
  TemplateValues v;
  // A node the run does not know shows as nothing.
  v[Token::nod] = trim_both(with_node(settings.nd, -1));
  v[Token::bbs] = settings.bb;
  v[Token::dte] = call.date;
  v[Token::lon] = call.logon_time;
  v[Token::lof] = call.logoff_time;
  v[Token::nme] = call.caller_name;
  v[Token::cty] = call.city;
  v[Token::als] = call.alias;
  v[Token::usr] = call.user_number;
  v[Token::cal] = call.calls;
  v[Token::spd] = call.speed;
  v[Token::mns] = call.minutes;
  v[Token::cln] = call.bulletin_entries.empty() ? Text("1") : call.bulletin_entries;
  v[Token::mss] = trim_both(integer_text(call.messages));
  v[Token::fld] = whole_part_text(call.files_downloaded);
  v[Token::flu] = whole_part_text(call.files_uploaded);
  v[Token::dlo] = without_sign_position(integer_text(call.kilobytes_downloaded));
  v[Token::ulo] = without_sign_position(integer_text(call.kilobytes_uploaded));
  v[Token::ton] = whole_part_text(totals.minutes);
  v[Token::tdl] = without_sign_position(totals.kilobytes_downloaded_text);
  v[Token::tul] = without_sign_position(totals.kilobytes_uploaded_text);
  v[Token::fdl] = without_sign_position(totals.files_downloaded_text);
  v[Token::ful] = without_sign_position(totals.files_uploaded_text);
  v[Token::tms] = without_sign_position(totals.messages_text);
  return v;
}

}  // namespace kestrin
