#include "files/plan_steps.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>

#include "files/open_file.h"
#include "text/error.h"

namespace kestrin {

namespace {

const std::string new_suffix = ".new";

FileIdentity identity_of(const EntryInfo& info) {
  return {info.device, info.inode, info.size, info.modified_ns};
}

std::optional<FileIdentity> identity_at(Disk& disk, const std::string& path) {
  EntryInfo info;
  if (disk.lstat(path, info) != 0) return std::nullopt;
  return identity_of(info);
}

// The identity of a file the step is about to concern: a look that fails
// is a failure, never a file taken for missing.
FileIdentity identity_for_step(FileTable& files, const std::string& path) {
  EntryInfo info;
  const int e = disk_of(files).lstat(path, info);
  if (e != 0) fail_with_errno(e, "look at " + path);
  return identity_of(info);
}

bool is_new_file_of(const PlanStep& step) { return step.from == step.path + new_suffix; }

// The new file takes the place of the file at `path`: it gets its access.
void take_access_of_target(FileTable& files, const std::string& from, const std::string& path) {
  EntryInfo there;
  if (disk_of(files).lstat(path, there) == 0) take_over_access(disk_of(files), path, from);
}

PlanStep step_of(FileTable& files, const PlannedChange& change) {
  using Kind = PlannedChange::Kind;
  PlanStep step;
  step.path = change.path;
  if (change.kind == Kind::remove) {
    step.kind = PlanStep::Kind::remove;
    step.identity = identity_for_step(files, change.path);
    return step;
  }
  step.from = change.kind == Kind::move ? change.from : change.path + new_suffix;
  if (change.kind == Kind::write) write_new_file(files, step.from, *change.bytes);
  take_access_of_target(files, step.from, step.path);
  step.identity = identity_for_step(files, step.from);
  return step;
}

// The directories of the files the steps make, but `durable_by`'s.
void sync_made_directories(FileTable& files, const std::vector<PlannedChange>& changes,
                           const std::string& durable_by) {
  std::set<std::string> directories;
  for (const PlannedChange& change : changes) {
    if (change.kind == PlannedChange::Kind::write) directories.insert(directory_part(change.path));
    if (change.made) directories.insert(directory_part(change.from));
  }
  directories.erase(directory_part(durable_by));
  for (const std::string& directory : directories) sync_directory_at(files, directory);
}

enum class Made { before, now, left_alone };

Made make_step(FileTable& files, const PlanStep& step) {
  Disk& disk = disk_of(files);
  if (step.kind == PlanStep::Kind::remove) {
    if (identity_at(disk, step.path) != step.identity) return Made::before;
    ask_fault(files, FileOp::remove, step.path, [&] { return "delete " + step.path; });
    const int e = disk.remove(step.path);
    if (e != 0 && e != ENOENT) fail_with_errno(e, "delete " + step.path);
    return Made::now;
  }
  if (identity_at(disk, step.path) == step.identity) return Made::before;
  if (identity_at(disk, step.from) != step.identity) return Made::left_alone;
  const std::string what = "rename " + step.from + " to " + step.path;
  ask_fault(files, FileOp::rename, step.from, [&] { return what; });
  const int e = disk.rename(step.from, step.path);
  if (e != 0) fail_with_errno(e, what);
  return Made::now;
}

}  // namespace

std::vector<PlanStep> prepare_steps(FileTable& files, const std::vector<PlannedChange>& changes,
                                    const std::vector<std::string>& left_out,
                                    const std::string& durable_by) {
  std::vector<PlannedChange> kept;
  std::copy_if(changes.begin(), changes.end(), std::back_inserter(kept),
               [&](const PlannedChange& change) {
                 return std::find(left_out.begin(), left_out.end(), change.path) == left_out.end();
               });
  std::vector<PlanStep> steps;
  try {
    for (const PlannedChange& change : kept) steps.push_back(step_of(files, change));
  } catch (const RunError&) {
    discard_steps(files, steps);
    throw;
  }
  sync_made_directories(files, kept, durable_by);
  return steps;
}

int carry_out_steps(FileTable& files, const std::vector<PlanStep>& steps) {
  int done = 0;
  std::set<std::string> directories;
  for (const PlanStep& step : steps) {
    const Made made = make_step(files, step);
    if (made == Made::left_alone) continue;
    if (made == Made::now) ++done;
    // Also for a step made before: the run that made it may have ended
    // before its directory was synced.
    directories.insert(directory_part(step.path));
    if (step.kind == PlanStep::Kind::move) directories.insert(directory_part(step.from));
  }
  for (const std::string& directory : directories) sync_directory_at(files, directory);
  return done;
}

void discard_steps(FileTable& files, const std::vector<PlanStep>& steps) {
  for (const PlanStep& step : steps) {
    if (step.kind == PlanStep::Kind::move && is_new_file_of(step)) {
      const int removed = disk_of(files).remove(step.from);
      static_cast<void>(removed);  // nothing more to undo
    }
  }
}

}  // namespace kestrin
