// What -CHECK foresees beyond the one run it takes: findings, each a fault
// that would make live runs fail (an error) or one the sysop should know
// of (a warning), in one line of the sysop's words; and the date texts of
// the year that the Screen files are tried with.
#pragma once

#include <utility>
#include <vector>

#include "text/text.h"

namespace kestrin {

struct Finding {
  enum class Kind { error, warning };
  Kind kind = Kind::error;
  Text text;  // what is wrong, where, and what a run would do
};
using Findings = std::vector<Finding>;

inline Finding error_finding(Text text) { return {Finding::Kind::error, std::move(text)}; }
inline Finding warning_finding(Text text) { return {Finding::Kind::warning, std::move(text)}; }

// A sentence a run would end with, a name or a command, as a finding
// quotes it.
inline Text in_quotes(const Text& text) { return "\"" + text + "\""; }

// A date text a Format file gives, and where it comes from ("December's
// date pattern of night.for"), for the finding it may lead to.
struct DateSample {
  Text text;
  Text origin;
};

}  // namespace kestrin
