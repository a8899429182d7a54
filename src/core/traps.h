// The error traps: one armed at a time, arming replaces. guarded runs one
// unit of work under the armed trap and is the one place where a failure is
// turned into what the trap does: a stop ends the run naming the trap's file,
// a trap that goes on returns to its caller's fixed point, the Format file
// trap falls back to "kestrin.for" and runs the unit again.
#pragma once

#include <functional>

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// How a run ends. The outcome alone decides the exit status, never the words
// of a message.
enum class Outcome {
  completed,      // the help text, a reset, "Job completed in"
  nobody_listed,  // a stop that lists nobody by design
  failed,         // every other stop, and an error that no trap handles
};

// 0 for a completed run and for the ends that list nobody by design, 1 for
// a failure.
int exit_status_of(Outcome outcome);

// Thrown by a stop to end the run; the run sequence turns it into the exit
// status.
struct RunEnd {
  Outcome outcome;
};

void arm(RunContext& context, Trap trap);

// true when the unit completed, false when it failed and the armed trap
// went on (reset steps, control file, missing bulletin, new day, old
// bulletin). Stops do not return. names: the files the traps name in their
// stops; the control file's trap names a stand-in for the control file, and
// the Format file's trap the default Format file, in it.
bool guarded(RunContext& context, RunFiles& names, const std::function<void()>& unit);
// The same where the names are not to change: under a trap that changes
// none (every trap but the control file's and the Format file's).
bool guarded(RunContext& context, const RunFiles& names, const std::function<void()>& unit);

// The name the control file's trap puts in the control file's place when
// it cannot be read: the run uses up that file, which is never there.
inline constexpr const char* control_stand_in = "(bad()ks.(x)";

// Where a stop leaves the cursor: the places of the panel's stops (row 6 is
// panel_bottom_row; not_moved is where the file line left it), or below
// the cause.
enum class CursorAfterStop { row6_column11, row6_column1, not_moved, below_cause };

// Status line, file line (in capitals), all files closed, the cause below
// the panel (tell_cause), the cursor left as asked, and the run ended with
// the outcome. The cause is what failed and why, or what a check found.
[[noreturn]] void stop_with_message(RunContext& context, const Text& message, const Text& file_name,
                                    const Text& cause,
                                    CursorAfterStop cursor = CursorAfterStop::row6_column11,
                                    Outcome outcome = Outcome::failed);
// Writes the cause of an end below the panel, after whatever is written
// there already; for a failure also as one line "kestrin: [MOMENT] MESSAGE
// FILE: CAUSE" on standard error (report_line), an empty message or file
// name left out. The context keeps the message and the cause for the
// record's last line.
void tell_cause(RunContext& context, const Text& message, const Text& file_name,
                const Text& cause, Outcome outcome);
[[noreturn]] void end_run(Outcome outcome);
// The run's deferred stop, if a trap deferred one: made now.
void stop_if_deferred(RunContext& context);

// The first row below the panel and what has been written below it, such
// as the compiler's output: the cursor's row when it stands there.
int free_row_below_panel(RunContext& context);
// A note for the sysop below the panel, while the run goes on: later output
// goes below it.
void note_below_panel(RunContext& context, const Text& note);

}  // namespace kestrin
