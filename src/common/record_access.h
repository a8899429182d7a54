// Record files and binary access: every transfer reads or writes at the
// explicit offset of the file's current position, so that nothing but the
// bytes asked for is ever written.
#pragma once

#include "common/files.h"

namespace kestrin {

// Record files: 2-byte little-endian length, then the text; never padded.
void write_record_text(FileTable& files, FileId f, const Text& t);
Text read_record_text(FileTable& files, FileId f);
void seek_record(FileTable& files, FileId f, long n);

// Binary access: positions are 1-based; reads past the end give zero bytes.
Text read_block(FileTable& files, FileId f, long n);
void seek_byte(FileTable& files, FileId f, long p);
long byte_position(FileTable& files, FileId f);
long file_length(FileTable& files, FileId f);

}  // namespace kestrin
