// The note of a run's plan in the data file's listing memory: the steps
// still to make once the data file is saved (plan_steps.h), in order, each
// as one record "plan-move <device> <inode> <size> <modified-ns>" or
// "plan-remove ..." with the identity of its file, then its paths in
// records "plan-path <piece>" (and "plan-from <piece>" for a move's file),
// as a path may be longer than a record.
#pragma once

#include <vector>

#include "files/plan_steps.h"
#include "text/text.h"

namespace kestrin {

std::vector<Text> to_records(const PlanStep& step);
// The step whose records begin at `at`, as to_records writes them, and `at`
// moved past them; false (and `at` as it was) for any other records.
bool from_records(const std::vector<Text>& records, std::size_t& at, PlanStep& step);

// The records of all the steps, and the steps that records hold among
// records of other kinds.
std::vector<Text> plan_note(const std::vector<PlanStep>& steps);
std::vector<PlanStep> noted_steps(const std::vector<Text>& records);

}  // namespace kestrin
