// Binary access for writing: bytes written at the file's current position,
// and the file's bytes made durable while it is open. For a file that grows
// by whole lines, such as a history that is appended to.
#pragma once

#include <string>

#include "common/files.h"

namespace kestrin {

// Writes the bytes at the position (see seek_byte) and moves past them. A
// refused write leaves the file as long as it was.
void write_block(FileTable& files, FileId f, const std::string& bytes);
// The file's bytes on the disk (fsync); nothing to do in a dry run.
void sync_open_file(FileTable& files, FileId f);

}  // namespace kestrin
