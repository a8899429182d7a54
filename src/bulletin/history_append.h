// The history file (HI) as an effect of a listing, like the bulletin's
// replacement: the note saved with the listing holds the line and the
// history's length before it; the run appends the line after the bulletin
// has taken its place, and a run that finds the note again sees the line
// there, or cuts back to that length and appends it, so that each listed
// call is in the history exactly once.
//
// The note is one record "history <checksum of the history's path> <length
// before> <size of the line> <checksum of the line>" and the line itself in
// records "history-line <piece>" after it.
//
// The history never holds the bulletin back: a line that cannot be written
// is noted again by the next run that commits, and written by the first
// run that can, in its turn.
#pragma once

#include <vector>

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// The note for appending the line (UTF-8, with its line end) to the history
// file as it is now, after the lines of `pending`, notes not yet carried
// out. The history is only read.
std::vector<Text> history_effects(FileTable& files, const RunFiles& names, const Text& line,
                                  const std::vector<Text>& pending = {});
// Carries out the notes of the history file among the effects that are not
// done yet, in order; notes of another history file are left alone. A line
// that cannot be written is a failure of its trap, which goes on; the notes
// of it and of the lines after it are returned, to be carried out later.
std::vector<Text> append_history(RunContext& context, const RunFiles& names,
                                 const std::vector<Text>& effects);

}  // namespace kestrin
