// How a run changes the files: all or nothing, in one noted step.
//
// 1. Once the lock is held and what an earlier run left to do is done,
//    every change is planned on a disk in memory (begin_run_plan): the disk
//    is only read, but for the new bulletin, too large to hold, which is
//    written under a name that callers never see (callers2.mec).
// 2. The commit: each file the plan writes is written whole under its name
//    with ".new" appended and synced, as the new bulletin is, and their
//    directories are synced.
// 3. The data file is saved with the run's variables and a note of every
//    move and removal still to make, in order, each with the identity of
//    its file (plan_note.h): a new data file, synced, renamed over the old
//    one, its directory synced. Before this every file is as it was (the
//    list files aside): a run that stops abandons its plan. From here on
//    the run counts.
// 4. The moves and removals are made, and their directories synced.
// 5. Then the history line (history_append.h) and the compiler, which no
//    longer decide what the files hold.
// A run that finds a note makes what is left of it before anything else
// (plan_steps.h tells when a step is made); the note stays in the data
// file until the next save.
#pragma once

#include <vector>

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// Step 1: from now on the run's changes are kept in memory; the new
// bulletin (none for a reset) is written to the disk under its own name,
// but in a dry run. The data file and the bulletin are pinned: what the
// disk holds under their names now is what the run goes by, and the commit
// stops should another hand change them before it.
void begin_run_plan(RunContext& context, const RunFiles& names, const Text& new_bulletin);

// Steps 2 to 4. `later`: effects the note holds after the plan's steps (the
// history's lines, which are written after the steps).
void commit_plan(RunContext& context, const RunFiles& names, Variables& variables,
                 const std::vector<Text>& later = {});

// A plan that only removes files made by the run (the list files, at the
// end of a run that lists nothing and saves nothing): made at once,
// without a note.
void carry_out_plan_unnoted(RunContext& context);

// The steps of the note in the variables that are not made yet, made.
void finish_noted_steps(RunContext& context, const RunFiles& names, const Variables& variables);

}  // namespace kestrin
