// The record of a run, which a sysop reads in a log of many runs: its
// heading (when the run began and how it was called) and its last line
// (what the run did and its exit status), so that the log can be read run
// by run.
#pragma once

#include <string>
#include <vector>

#include "system/services.h"
#include "text/text.h"

namespace kestrin {

// "yyyy-mm-dd hh:mm:ss", the program's name and the arguments, joined with
// single blanks as given.
Text record_heading(const ClockReading& now, const Text& program_name,
                    const std::vector<std::string>& arguments);

// A call the run listed, as the last line names it.
struct ListedCall {
  Text caller;
  Text node;  // empty when the run knows none
};

// What a run did, set where the run ends. A run lists one call; a run that
// catches up on several sessions lists each in turn. A stop after a listing
// keeps the listing.
struct RunResult {
  std::vector<ListedCall> listed = {};  // in the order they were listed
  bool checked = false;                 // -CHECK: what a run would have listed
  Text stopped = {};        // a failure's sentence, or its cause where it has none
  Text nobody_listed = {};  // why a run that ended by design listed nobody
  Text other = {};          // what a run of another kind did (the help text, a reset)
  // -CHECK: what it foresaw for every day of the setup besides (an error
  // makes the check fail).
  int check_errors = 0;
  int check_warnings = 0;
};

// What a check foresaw, "2 errors and 1 warning found".
Text findings_found(const RunResult& result);

// "listed Harold Becker (node 1); exit status 0", "listed 3 calls: A, B, C;
// ...", "listed nobody: caller excluded by EX; ...", "stopped: SENTENCE;
// exit status 1", "checked: 2 errors found; exit status 1".
Text outcome_line(const RunResult& result, int exit_status);

}  // namespace kestrin
