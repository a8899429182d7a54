// The new bulletin "callers2.mec": header, old entries, the new entry at the
// top or the bottom, footer.
#pragma once

#include <vector>

#include "bulletin/template_expansion.h"
#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// Written from scratch on each run; the finish of the run then puts it in
// the bulletin's place.
inline constexpr const char* new_bulletin_file = "callers2.mec";
// In its place for a bulletin "callers" that keeps two days or more (KD),
// whose kept bulletin "callers2.mec" would be overwritten.
inline constexpr const char* aside_bulletin_file = "callers0.mec";

// "callers2.mec" in the bulletin's own directory, so that the one rename
// that replaces the bulletin never crosses file systems; keep_days: the KD
// value.
Text new_bulletin_name(const Text& output_file_name, int keep_days = 0);
// The same for the run's bulletin and its KD.
Text new_bulletin_of(const Settings& settings, const RunFiles& names);

// The calls a rebuild lists: each with the values its entry shows, oldest
// first, and what the header and the footer show (the last call's values
// with the day's totals).
struct Listing {
  std::vector<EntryValues> entries;
  EntryValues around;
};

// control_speed: the control file's speed, for the last entry when its
// speed is 0; nullptr when that entry is no call of the control file's (a
// caught-up one). Returns the lines of the new entries as they went into
// the new bulletin.
std::vector<Text> rebuild_bulletin(RunContext& context, RunFiles& names, const Listing& listing,
                                   const Text* control_speed);

// The bulletin of a day that no call has begun yet, into "callers2.mec":
// the header and the footer, expanded with [CLN as 0 and no entry between.
void rebuild_bulletin_without_entries(RunContext& context, const RunFiles& names,
                                      const EntryValues& entry);

}  // namespace kestrin
