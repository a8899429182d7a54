// The records after the tenth of the data file, which keep the listing
// memory: record 11 "KESTRIN-LISTED 1 <effects> <sessions>", then one record
// per effect, then one per session, "<log> <position> <line>". A data file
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

// Whether the session is the one of its log listed last.
bool listed_already(const ListingMemory& memory, const SessionMark& session);
// The session becomes the one of its log listed last.
void remember_listed(ListingMemory& memory, const SessionMark& session);

}  // namespace kestrin
