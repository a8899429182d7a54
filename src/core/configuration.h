// The configuration file: statements "-" key value, whose keys the statement
// table of configuration.cpp gives, the list files of the statements that
// may occur more than once, the data file name, the check that enough
// statements were given, and the defaults of those left out. It is read
// strictly: a statement it does not know, a statement given twice where
// one counts, and a file statement whose name leads nowhere stop the run.
#pragma once

#include <vector>

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

inline constexpr const char* screen_list_file = "scr.(x)";
inline constexpr const char* format_list_file = "for.(x)";
inline constexpr const char* exclusion_list_file = "exc.(x)";

constexpr int required_statements = 11;

// Fills the settings and the file names that LG, LU, HI and DT give. The
// configuration is only read: the data file's name is known before anything
// is written, so that the run can lock the state it shares first. A file
// statement's name is looked at once it is read, with the node put in
// where -NODE gave it.
void read_configuration(RunContext& context, Settings& settings, RunFiles& names);
// The list files made anew from the SC, FM and EX statements, in the current
// directory.
void write_list_files(RunContext& context, const Settings& settings, const RunFiles& names);
// The records of a list file (screen_list_file, format_list_file or
// exclusion_list_file) as write_list_files makes them, in order: each value
// of its statements with the extension the run adds ("day.scr"; FM's
// "..." as "....for"). What -CHECK foresees for every day of the rotation.
std::vector<Text> list_records(const Settings& settings, const char* list_file);
// At least eleven of the twelve counted statements, and among them MC, LU,
// OU and SC, which no run can do without.
void check_statement_count(RunContext& context, const Settings& settings, const RunFiles& names);
// One line that names each statement left out with the default a run then
// takes, for -CHECK.
Text defaults_in_force(const Settings& settings);

}  // namespace kestrin
