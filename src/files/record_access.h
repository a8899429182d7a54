// Record files and binary access: every transfer reads or writes at the
// explicit offset of the file's current position, so that nothing but the
// bytes asked for is ever written; an open file made durable.
#pragma once

#include <string>

#include "files/files.h"

namespace kestrin {

// Record files: 2-byte little-endian length, then the text; never padded.
void write_record_text(FileTable& files, FileId f, const Text& t);
Text read_record_text(FileTable& files, FileId f);
void seek_record(FileTable& files, FileId f, long n);

// Binary access: positions are 1-based; reads past the end give zero bytes.
Text read_block(FileTable& files, FileId f, long n);
// Writes the bytes at the position and moves past them, for a file that
// grows by whole lines, such as a history. A refused write leaves the file
// as long as it was.
void write_block(FileTable& files, FileId f, const std::string& bytes);
// The file's bytes on the disk (fsync) while it is open; nothing to do in a
// dry run.
void sync_open_file(FileTable& files, FileId f);
void seek_byte(FileTable& files, FileId f, long p);
long byte_position(FileTable& files, FileId f);
long file_length(FileTable& files, FileId f);
// The length the opening found, asked of the seam as file_length is, for a
// reader that takes it right after opening a file it only reads: nothing
// can have changed it that a second look would tell for sure.
long length_at_opening(FileTable& files, FileId f);

}  // namespace kestrin
