// The changes of a taken plan (files.h: take_plan) made real in steps that
// a later run can finish. A file the plan writes is first written whole
// under its name with ".new" appended and synced; then it is moved into
// place as the files that the plan renames are. So every step is a move of
// a file that is whole on the disk, or a removal, and each carries the
// identity of its file as it was prepared: a move is made when its target
// is that file, a removal when no file of that name is; a step whose file
// is neither where it was nor where it was to go (moved on since, changed
// by another hand, or an installation copied elsewhere) is left alone.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "files/files.h"
#include "files/memory_disk.h"

namespace kestrin {

// Which file a name holds: it stays the same through renames.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct PlanStep {
  enum class Kind { move, remove };
  Kind kind = Kind::move;
  std::string path;  // a move's target, a removal's file; absolute
  std::string from;  // a move's file; absolute
  FileIdentity identity;
  bool operator==(const PlanStep&) const = default;
};

// The steps of the changes but those at the paths left out (the data file
// and its new file, which the caller saves itself): the new files written
// and synced, every file that takes another's name given that one's access,
// and the directories of the files made synced, but that of `durable_by`
// (the data file's, which its save syncs). A failure removes the new files
// made and raises.
std::vector<PlanStep> prepare_steps(FileTable& files, const std::vector<PlannedChange>& changes,
                                    const std::vector<std::string>& left_out,
                                    const std::string& durable_by);

// Whose steps are carried out: the run's own, just prepared, are all to be
// made; those of a note may have been moved on by another hand since.
enum class StepsOf { this_run, a_note };

// Makes the steps not made yet, in their order, and syncs the directories
// they change. Returns how many it made. A step of this run that is to be
// left alone stops it before any later step: a later one may take the name
// of the file it was to keep. `synced_later` (a directory with its "/") is
// one that the caller syncs before anything relies on the steps: a step
// found made before needs no sync of it here.
int carry_out_steps(FileTable& files, const std::vector<PlanStep>& steps, StepsOf whose,
                    const std::string& synced_later = {});

// The new files of prepared steps that are not to be carried out, removed.
void discard_steps(FileTable& files, const std::vector<PlanStep>& steps);

}  // namespace kestrin
