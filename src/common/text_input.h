// Reading text files line by line, through a window of the file so that a
// file of any size is read in pieces: a CR or CR LF ends a line, bytes 0
// are dropped, a byte 26 ends the file. at_end also answers for record
// files and binary access.
#pragma once

#include "common/files.h"

namespace kestrin {

// The next line; 62 at the end of the file.
Text read_line(FileTable& files, FileId f);
// How many lines of the text input file read_line has given, so that a
// check can name the line it found wrong.
long lines_read(FileTable& files, FileId f);
// Text input: no byte left, or the next is 26. Record files and binary
// access: the last read found fewer bytes than it asked for.
bool at_end(FileTable& files, FileId f);

}  // namespace kestrin
