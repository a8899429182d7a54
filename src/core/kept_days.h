// KD: the bulletins of the days before, kept on the first run of a new day
// before the bulletin starts afresh: OU.mec and OU.bbs become OU1.mec and
// OU1.bbs, OU1 becomes OU2 and so on up to OU + n, the oldest dropped.
//
// Each move is a rename, made in order from the oldest on, as part of the
// run's plan (run_commit.h): with the rest of the run, or not at all.
//
// An older version noted its moves in the data file itself, one record per
// move: "keep <checksum of OU's path> <k> <mec|bbs> <size> <checksum>" for
// OU + k (OU itself for k of 0) of those bytes taking the name OU + (k + 1),
// or "... <k> <ext> -" when there was no OU + k, so that OU + (k + 1) goes.
// A run that finds such a note finishes its moves before anything else: a
// move is done when its target holds the noted bytes.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// The most days KD keeps: OU + 1 to OU + 9.
constexpr int most_kept_days = 9;

// The name of a day's bulletin: OU itself for day 0, OU + day after it,
// with the extension ("mec" or "bbs").
Text kept_name(const Settings& settings, int day, const Text& extension);

// One move of the plan, as its note holds it.
struct KeepNote {
  Text bulletin;   // the checksum of OU's path
  int day = 0;     // from OU + day to OU + (day + 1): 0 to most_kept_days - 1
  Text extension;  // "mec" or "bbs"
  Text identity;   // "<size> <checksum>" of the bytes moved, "-" for none
  bool operator==(const KeepNote&) const = default;
};

// The note's text, and the note a text holds: false for any text that
// to_text does not write (a note of another kind among them).
Text to_text(const KeepNote& note);
bool from_text(const Text& text, KeepNote& note);

// On the first run of a day, once, whichever step starts the bulletin
// afresh: the moves planned, and the variables marked so that the run does
// not keep the day twice. Every look that decides a move must succeed.
void keep_days_bulletins(RunContext& context, const Settings& settings, Variables& variables);
// The moves of an older version's note left to do.
void finish_kept_days(RunContext& context, const Settings& settings, Variables& variables);

}  // namespace kestrin
