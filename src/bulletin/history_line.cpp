#include "bulletin/history_line.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/node_names.h"
#include "text/code_page_437.h"
#include "text/number.h"

namespace kestrin {

namespace {

Text json_string(const Text& text) {
  Text out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A count as the log gives it: a JSON number when it is a whole number
// (a sign allowed, leading zeros dropped), null when the log gave none or
// something else.
Text json_count(const Text& text) {
  const Text t = trim_both(text);
  size_t digits = t.empty() || t[0] != '-' ? 0 : 1;
  const size_t first = digits;
  if (t.size() == first || t.size() - first > 18) return "null";
  for (; digits < t.size(); ++digits) {
    if (t[digits] < '0' || t[digits] > '9') return "null";
  }
  const size_t lead = t.find_first_not_of('0', first);
  if (lead == Text::npos) return "0";
  return (first == 1 ? "-" : "") + t.substr(lead);
}

// A total the run counted: its whole part, in digits for any size a log
// can make it (a cast would overflow past 2^63), null if it is no number.
Text json_number(double x) {
  if (!std::isfinite(x)) return "null";
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", floor_of(x));
  return std::string(digits) == "-0" ? "0" : digits;
}

}  // namespace

Text history_line(const CallValues& call, const Settings& settings, const Text& date) {
  const auto field = [](const char* name, const Text& value) {
    return "\"" + Text(name) + "\":" + value;
  };
  Text line = "{";
  const Text fields[] = {
      field("date", json_string(date)),
      field("logon", json_string(call.log_logon_time)),
      field("logoff", json_string(call.log_logoff_time)),
      field("node", json_count(with_node(settings.nd, -1))),
      field("name", json_string(call.caller_name)),
      field("city", json_string(call.city)),
      field("alias", json_string(call.alias)),
      field("user", json_count(call.user_number)),
      field("calls", json_count(call.calls)),
      field("minutes", json_count(call.minutes)),
      field("speed", json_count(call.speed)),
      field("messages", json_number(call.messages)),
      field("files_down", json_number(call.files_downloaded)),
      field("kb_down", json_number(call.kilobytes_downloaded)),
      field("files_up", json_number(call.files_uploaded)),
      field("kb_up", json_number(call.kilobytes_uploaded)),
      field("entry", json_count(call.bulletin_entries)),
  };
  for (const Text& f : fields) line += (line.size() > 1 ? "," : "") + f;
  return line + "}";
}

Text utf8_history_line(const Text& line) {
  Text out;
  for (const char c : line) out += cp437_to_utf8(static_cast<unsigned char>(c));
  return out + "\n";
}

}  // namespace kestrin
