// Reading text files line by line, through a window of the file so that a
// file of any size is read in pieces: CR LF, a CR alone and an LF alone each
// end one line (so LF CR ends two), bytes 0 are dropped, a byte 26 ends the
// file. at_end also answers for record
// files and binary access.
#pragma once

#include "common/files.h"

namespace kestrin {

// The next line; 62 at the end of the file.
Text read_line(FileTable& files, FileId f);
// Text input: no byte left, or the next is 26. Record files and binary
// access: the last read found fewer bytes than it asked for.
bool at_end(FileTable& files, FileId f);

}  // namespace kestrin
