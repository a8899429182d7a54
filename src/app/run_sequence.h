// One run of the program: the steps of the run table in their fixed order
// until one of them ends the run. Returns the exit status.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/run.h"

namespace kestrin {

// A step of the run as the run tables of docs/design.md show it: the status
// panel's step number (0 for none of its own: the step before keeps the
// number, and its trap is not asked), what it does and the traps in force
// during it, in the tables' words. A step whose condition does not hold is
// passed over; one that ends the run ends it once it is done, also where its
// trap went on.
struct RunStep {
  int number;
  const char* phase;
  const char* traps;
  void (*run)(Run& run);
  bool (*applies)(Run& run) = nullptr;  // none: always
  bool ends = false;
};

// The steps of a run, and those of a -NEWDAY run, which the run takes in
// place of the rest of its own once the data file is loaded.
std::span<const RunStep> run_steps();
std::span<const RunStep> new_day_steps();

int run_program(Run& run, const std::vector<std::string>& arguments);

}  // namespace kestrin
