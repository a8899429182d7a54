// The log's last session as a run knows it before anything is changed: its
// mark, which the data file's listing memory is asked about, so that a run
// for a call listed already can end before it empties or writes anything.
#pragma once

#include "capture/session_task.h"
#include "core/run_state.h"
#include "files/file_stamp.h"
#include "files/files.h"

namespace kestrin {

struct LastSession {
  bool looked = false;  // the log could be read; else nothing is known
  FileStamp log;        // the log as it was then, so the scan knows it unchanged
  int task = any_task;  // the task the search was for
  long position = 0;    // of its last session start marker (of that task), 0 for none
  SessionMark mark;     // with the task the session's start line names
};

// The early look, for the last session of the task (of any task for
// any_task). A log that is not there is left to the scan, which says so in
// its own words; one that cannot be read fails: its answer would be a
// guess, and a guess lists a call twice.
LastSession look_at_last_session(FileTable& files, const Text& log_file_name, int task);

// The mark of the session whose start marker begins at session_start: the
// log's path as found on disk, the position, the bytes of the line that
// holds the marker (at most 64 of them before it and 192 from it on), and
// the task that line names.
SessionMark mark_of_session(FileTable& files, const Text& log_file_name, FileId log, long length,
                            long session_start);

}  // namespace kestrin
