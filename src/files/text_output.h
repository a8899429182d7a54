// Writing text files: lines kept pending in memory, each followed by CR LF,
// and written to the disk in pieces and at the latest when the file is
// closed.
#pragma once

#include "files/files.h"
#include "files/open_file.h"

namespace kestrin {

// The text's bytes unchanged, then CR LF.
void write_line(FileTable& files, FileId f, const Text& t);
// write_line(to, read_line(from)) for n = 1 to count, each line going
// straight from the one file's reading window to the other's pending lines:
// the old entries of a large bulletin are copied at the speed of a copy.
void copy_lines(FileTable& files, FileId from, FileId to, double count);

// Writes the pending lines, as far as `room` lets them land; 0, or the errno
// of the refusal (ENOSPC for a disk that fills up). After a refusal the file
// is cut back to what had reached the disk before and the lines stay
// pending.
int flush_text_output(OpenFile& file, const RoomHook& room);

}  // namespace kestrin
