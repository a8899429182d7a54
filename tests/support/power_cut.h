// A power cut for whole runs: a model of what a journaling file system may
// lose of one directory of plain files, and a fault hook that cuts the
// power at a chosen moment of a run. The model keeps each file's bytes as of
// its last fsync and the directory's entries as of its last fsync; what the
// directory holds when the model starts counts as durable. A cut drops every
// write since a file's fsync, and every creation, removal and rename since
// the directory's fsync. The fsyncs are those that reach the system: the
// model watches the real disk's system calls, so a sync that the program
// only means to make, and drops, makes nothing durable. A cut puts each
// file back under its durable name as the file it is (its inode, and so
// its times), as a journal does: a file removed since (or renamed over) is
// kept aside until then, and one renamed is renamed back.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>

#include "files/files.h"
#include "support/system_call_hooks.h"

namespace kestrin::testing {

class PowerCutModel {
 public:
  explicit PowerCutModel(std::string directory);

  // Told of every question of the fault seam, before its operation: follows
  // the files through renames.
  void observe(FileOp op, const std::string& path);

  // Leaves the directory as the power cut would leave it now.
  void cut();

 private:
  using FileKey = int;  // one file through all its names, until it is gone

  // The directory's files now, by name.
  std::map<std::string, FileKey> entries_now();
  // An fsync of the descriptor reached the disk.
  void synced(int fd);
  // A file of the directory about to be removed, kept aside by its key.
  void keep_aside(const char* path);
  std::string aside_path(FileKey key) const;

  std::string directory_;
  std::map<ino_t, FileKey> live_;  // the files seen at the last look
  FileKey next_key_ = 0;
  std::map<std::string, FileKey> durable_entries_;
  std::map<FileKey, std::string> durable_bytes_;  // missing: nothing synced
  HookedSystemCalls watch_;
};

// Tells the model of every operation and cuts the power just before the
// k-th (from 1), ending the process with `status`.
FaultHook power_cut_before_operation(std::shared_ptr<PowerCutModel> model, int k, int status);

}  // namespace kestrin::testing
