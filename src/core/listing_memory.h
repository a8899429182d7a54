// The records after the tenth of the data file, which keep the listing
// memory: record 11 "KESTRIN-LISTED 1 <effects> <sessions>", then one record
// per effect, then one per session, "<log> <position> <line> <task>", with
// " -" after it for a session that listed nobody. A data file
// without them, as an older version leaves it, remembers nothing: every
// session is new to it. Readers of the first ten records see no difference.
#pragma once

#include <vector>

#include "core/run_state.h"
#include "files/files.h"

namespace kestrin {

// Logs listed longest ago are forgotten beyond this many.
constexpr std::size_t most_remembered_logs = 64;

// The texts of records 11 on.
std::vector<Text> listing_records(const ListingMemory& memory);
// Whether the bytes of a data file hold the listing memory's first record:
// an empty memory need not be written over a file that never had one.
bool holds_listing(const std::string& data_file_bytes);
// Reads records 11 on from the next record of the data file. Records that
// are not the memory's (bytes of another program, a length that does not
// fit) read as no memory.
ListingMemory read_listing(FileTable& files, FileId data);

// Whether the session is the one of its log examined last, and the mark
// the memory holds of it (nullptr for none).
bool listed_already(const ListingMemory& memory, const SessionMark& session);
const SessionMark* examined_mark(const ListingMemory& memory, const SessionMark& session);
// The session of the log (and of its task) examined last; nullptr when the
// memory knows none. A task of any_task's -1 takes the log's mark of any task.
const SessionMark* last_examined(const ListingMemory& memory, const Text& log, int task);
// The session becomes the one of its log examined last (listed or not, as
// its mark says).
void remember_listed(ListingMemory& memory, const SessionMark& session);

}  // namespace kestrin
