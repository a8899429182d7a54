// Template lines of the Screen file turned into bulletin lines: token fields
// replaced by the values of the last call, fitted as their options say.
#pragma once

#include <vector>

#include "core/run_context.h"
#include "bulletin/template_line.h"
#include "core/run_state.h"
#include "files/files.h"

namespace kestrin {

// What a new entry shows: the values of the last call, of which the rebuild
// sets the count of entries, the day's totals and the settings.
struct EntryValues {
  CallValues& call;
  const DailyTotals& totals;
  const Settings& settings;
};

// Reads count lines from screen (names' Screen file), expands each and
// writes it to bulletin; each is also added to `kept` when it is given.
void expand_template_lines(RunContext& context, const RunFiles& names, const EntryValues& entry,
                           FileId screen, FileId bulletin, double count,
                           std::vector<Text>* kept = nullptr);

// A line whose command lacks its closing pair stops the run: the sentence,
// and the cause after where it is ("line 9 of day.scr").
const char* unclosed_sentence(UnclosedCommand command);
Text unclosed_cause(const Text& where, const ExpandedLine& expanded);

}  // namespace kestrin
