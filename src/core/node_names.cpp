/*
 * Finds node fields in texts and puts the run's node number in their place. One parser decides
 * what counts as a field, and both the test for fields and the replacement go through it, so they
 * agree on malformed ones. Applying a node overwrites the names and settings in place; the fields
 * are then gone, so a second node can't be applied to the same values.
 */
#include "core/node_names.h"

#include <cstdio>
#include <string>

#include "text/error.h"

namespace kestrin {

namespace {

const Text field_start = "{node";

struct NodeField {
  size_t length = 0;  // 0: no field of the known form here
  bool zero_padded = false;
  int width = 0;
  char kind = 'd';
};

// The field that begins at `at` (with "{node").
NodeField field_at(const Text& t, size_t at) {
  NodeField field;
  size_t p = at + field_start.size();
  if (p < t.size() && t[p] == ':') {
    ++p;
    if (p < t.size() && t[p] == '0') field.zero_padded = true, ++p;
    // The width is one digit: in "{node:12d}" the 2 is neither a kind nor the closing brace, so
    // the length stays 0.
    if (p < t.size() && t[p] >= '1' && t[p] <= '9') field.width = t[p++] - '0';
    if (p < t.size() && (t[p] == 'd' || t[p] == 'x' || t[p] == 'X')) field.kind = t[p++];
  }
  if (p < t.size() && t[p] == '}') field.length = p + 1 - at;
  return field;
}

Text node_text(const NodeField& field, int node) {
  if (node < 0) return {};
  const std::string format = std::string("%") + (field.zero_padded ? "0" : "") + "*" + field.kind;
  // Large enough: the width is at most 9, and an int of 0 or more has at most 10 digits.
  char text[16];
  std::snprintf(text, sizeof text, format.c_str(), field.width, node);
  return text;
}

}  // namespace

bool holds_node(const Text& t) {
  for (size_t at = t.find(field_start); at != Text::npos; at = t.find(field_start, at + 1)) {
    if (field_at(t, at).length != 0) return true;
  }
  return false;
}

Text with_node(const Text& t, int node) {
  Text out;
  size_t from = 0;
  for (size_t at = t.find(field_start); at != Text::npos; at = t.find(field_start, at + 1)) {
    const NodeField field = field_at(t, at);
    // `from` stays put, so the malformed field is copied along with the text after it.
    if (field.length == 0) continue;
    out += t.substr(from, at - from) + node_text(field, node);
    from = at + field.length;
    // The loop's at + 1 then resumes exactly at `from`, so a field directly after this one is
    // found too.
    at = from - 1;
  }
  return out + t.substr(from);
}

void apply_node(Settings& settings, RunFiles& names, int node) {
  settings.node = node;
  names.log_file_name = with_node(names.log_file_name, node);
  names.last_user_file_name = with_node(names.last_user_file_name, node);
  settings.cf = with_node(settings.cf, node);
  // Without an ND of its own, [NOD shows the node.
  settings.nd = settings.nd.empty() ? std::to_string(node) : with_node(settings.nd, node);
}

bool names_need_node(const Settings& settings, const RunFiles& names) {
  return holds_node(names.log_file_name) || holds_node(names.last_user_file_name) ||
         holds_node(settings.cf);
}

void require_node(int node, const Text& name, const char* key) {
  if (node >= 0 || !holds_node(name)) return;
  fail(err::bad_file_name_or_number, Text(key) + " \"" + name +
                                         "\" names the node, and the run knows no node: give "
                                         "it with -NODE");
}

}  // namespace kestrin
