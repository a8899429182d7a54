// One listed call as a line of JSON for the history file (JSON Lines): the
// values of the bulletin's entry, texts as JSON strings, counts as JSON
// numbers.
#pragma once

#include "core/run_state.h"

namespace kestrin {

// date: the run's date, yyyy-mm-dd. The texts are left in the PC character
// set, escaped as JSON asks (control bytes as \u00XX): utf8_history_line
// then makes the file's line, the console shows this one as it is.
Text history_line(const CallValues& call, const Settings& settings, const Text& date);
// The line with its texts in UTF-8 and its line end.
Text utf8_history_line(const Text& line);

}  // namespace kestrin
