// KD: the bulletins of the days before, kept on the first run of a new day
// before the bulletin starts afresh: OU.mec and OU.bbs become OU1.mec and
// OU1.bbs, OU1 becomes OU2 and so on up to OU + n, the oldest dropped.
//
// Each move is a rename, made in order from the oldest on, and the whole
// plan is noted in the data file first, one record per move: "keep <checksum
// of OU's path> <k> <mec|bbs> <size> <checksum>" for OU + k (OU itself for k
// of 0) of those bytes taking the name OU + (k + 1), or "... <k> <ext> -"
// when there was no OU + k, so that OU + (k + 1) goes. A run that finds the
// note finishes the moves before anything else: a move is done when its
// target holds the noted bytes, and no later move writes that name again.
// The note goes with the next save of the data file.
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// On the first run of a day, once, whichever step starts the bulletin
// afresh: notes the moves, makes them, and marks the variables so that the
// run does not keep the day twice.
void keep_days_bulletins(RunContext& context, const Settings& settings, const RunFiles& names,
                         Variables& variables);
// The moves a run ended in the middle of left to do.
void finish_kept_days(RunContext& context, const Settings& settings, Variables& variables);

}  // namespace kestrin
