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

// None when no file is there. A look that fails otherwise is a failure: a
// step is never left alone, or taken for made, because its file could not
// be looked at.
std::optional<FileIdentity> identity_at(Disk& disk, const std::string& path) {
  EntryInfo info;
  const int e = disk.lstat(path, info);
  if (e == ENOENT || e == ENOTDIR) return std::nullopt;
  if (e != 0) fail_with_errno(e, "look at " + path, path);
  return identity_of(info);
}

// The identity of a file the step is about to concern: a look that fails
// is a failure, never a file taken for missing.
FileIdentity identity_for_step(FileTable& files, const std::string& path) {
  EntryInfo info;
  const int e = disk_of(files).lstat(path, info);
  if (e != 0) fail_with_errno(e, "look at " + path, path);
  return identity_of(info);
}

bool is_new_file_of(const PlanStep& step) { return step.from == step.path + new_suffix; }

// The new file takes the place of the file at `path`: it gets its access.
void take_access_of_target(FileTable& files, const std::string& from, const std::string& path) {
  EntryInfo there;
  if (disk_of(files).lstat(path, there) == 0) take_over_access(disk_of(files), path, from, &there);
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
  try {
    step.identity = identity_for_step(files, step.from);
  } catch (const RunError&) {
    // No step yet that discard_steps would find: its new file goes here.
    if (change.kind == Kind::write) {
      const int removed = disk_of(files).remove(step.from);
      static_cast<void>(removed);
    }
    throw;
  }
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

void rename_or_fail(FileTable& files, const std::string& from, const std::string& to) {
  const std::string what = "rename " + from + " to " + to;
  ask_fault(files, FileOp::rename, from, [&] { return what; }, &to);
  const int e = disk_of(files).rename(from, to);
  if (e != 0) fail_with_errno(e, what, to);
}

// A file that takes a new name while another is to take its old one (the
// bulletin kept as the day before's, the new bulletin then in its place)
// keeps the old name until then: linked under the new name, so that its
// old name is never empty. Without hard links it is renamed.
void keep_under_both_names(FileTable& files, const PlanStep& step) {
  Disk& disk = disk_of(files);
  const std::string fresh = step.path + new_suffix;
  ask_fault(files, FileOp::rename, step.from, [&] { return "link " + step.from + " to " + fresh; },
            &step.path);
  const int removed = disk.remove(fresh);
  if (removed != 0 && removed != ENOENT) fail_with_errno(removed, "remove " + fresh, fresh);
  if (disk.link(step.from, fresh) != 0) {
    rename_or_fail(files, step.from, step.path);
    return;
  }
  try {
    rename_or_fail(files, fresh, step.path);
  } catch (const RunError&) {
    const int left = disk.remove(fresh);
    static_cast<void>(left);  // the step is made again by the next run
    throw;
  }
}

Made make_step(FileTable& files, const PlanStep& step, bool refilled) {
  Disk& disk = disk_of(files);
  if (step.kind == PlanStep::Kind::remove) {
    if (identity_at(disk, step.path) != step.identity) return Made::before;
    ask_fault(files, FileOp::remove, step.path, [&] { return "delete " + step.path; });
    const int e = disk.remove(step.path);
    if (e != 0 && e != ENOENT) fail_with_errno(e, "delete " + step.path, step.path);
    return Made::now;
  }
  if (identity_at(disk, step.path) == step.identity) return Made::before;
  if (identity_at(disk, step.from) != step.identity) return Made::left_alone;
  if (refilled) {
    keep_under_both_names(files, step);
  } else {
    rename_or_fail(files, step.from, step.path);
  }
  return Made::now;
}

// Whether a later step moves another file into the step's source name.
bool refilled(const std::vector<PlanStep>& steps, std::size_t n) {
  return steps[n].kind == PlanStep::Kind::move &&
         std::any_of(steps.begin() + static_cast<std::ptrdiff_t>(n) + 1, steps.end(),
                     [&](const PlanStep& later) {
                       return later.kind == PlanStep::Kind::move && later.path == steps[n].from;
                     });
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

int carry_out_steps(FileTable& files, const std::vector<PlanStep>& steps, StepsOf whose,
                    const std::string& synced_later) {
  int done = 0;
  std::set<std::string> directories;
  const auto to_sync = [&](const std::string& directory, Made made) {
    if (made == Made::now || directory != synced_later) directories.insert(directory);
  };
  for (std::size_t n = 0; n < steps.size(); ++n) {
    const PlanStep& step = steps[n];
    const Made made = make_step(files, step, refilled(steps, n));
    if (made == Made::left_alone && whose == StepsOf::this_run) {
      fail_because(err::file_not_found, "rename " + step.from + " to " + step.path,
                   "it is no longer the file the run prepared (another program moved, changed "
                   "or removed it); the next run makes the rest",
                   step.path);
    }
    if (made == Made::left_alone) continue;
    if (made == Made::now) ++done;
    // Also for a step made before: the run that made it may have ended
    // before its directory was synced.
    to_sync(directory_part(step.path), made);
    if (step.kind == PlanStep::Kind::move) to_sync(directory_part(step.from), made);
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
