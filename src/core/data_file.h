// The data file: the KESTRIN variables read at the start of a run, with the
// daily rotation of Screen and Format files, and written back by save_variables.
#pragma once

#include <vector>

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// Also picks the day's Screen and Format files and derives the names of the
// output files, into names. A data file that is not there is not made: the
// variables are empty, and the run's commit makes it.
void load_variables(RunContext& context, const Settings& settings, RunFiles& names,
                    Variables& variables);
// FM's "..." as the format list file holds it: the Format file named after
// the day's Screen file, its ".scr" (its last four characters) made ".for".
inline constexpr const char* format_after_screen = "....for";
Text format_file_after_screen(const Text& screen_file_name);
// Step 5 of a reset, in place of load_variables: the variables are about to
// be cleared, so none is read, and a bad rotation index or Screen file name,
// the faults a reset is there to cure, cannot stop it. The data file must
// open, and the names of the output files are derived.
void open_data_file_for_reset(RunContext& context, const Settings& settings, RunFiles& names);
// Each daily total's number text made from its value, as the data file
// stores it and the bulletin shows it.
void set_total_texts(DailyTotals& totals);
// Writes the ten records and the listing memory after them, and closes
// every file of the program.
void save_variables(RunContext& context, const RunFiles& names, Variables& variables);
// The texts of records 1 to 10 and the listing memory's after them, written
// as the whole of a new data file in the place of the old (see
// write_whole_file), so that a crash leaves the records of one run or of
// the next, never a mix; the bytes of each record past its text and the
// bytes past the records used are carried over unchanged. Every file of the
// program is closed first.
void write_data_file(RunContext& context, const RunFiles& names, const std::vector<Text>& records,
                     const ListingMemory& listing);

}  // namespace kestrin
