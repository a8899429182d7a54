// Open files of the program: text input, text output, record files and
// binary access, kept in one table so that closing everything, "file already
// open" and the failure seam work in one place. Names are DOS names (see
// file_names.h); failures throw RunError with the error numbers of error.h.
//
// The seam: when FileTable::fault is set it is asked before every operation
// that touches the file system and may answer an error number, which the
// operation then fails with as if the system had refused it (0 lets the
// operation go on). Tests use it to reach every trap's path, or to end the
// process at the k-th operation. It is asked once per call: open for every
// opening, read for read_line, read_record_text and read_block, write for
// write_line and write_record_text, close for each file closed (a refusal
// stands for a failed flush), remove once per delete_files, rename with the
// old name, length for file_length; positioning and at_end are not asked.
// The path is the DOS name when the name does not resolve.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/text.h"

namespace kestrin {

enum class FileOp { open, read, write, close, remove, rename, length };

// Called with the operation and the POSIX path it concerns.
using FaultHook = std::function<int(FileOp op, const std::string& path)>;

using FileId = int;
constexpr FileId no_file = -1;

struct FileTable {
  FileTable();
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  FaultHook fault;

  struct Impl;
  std::unique_ptr<Impl> impl;
};

constexpr long standard_record_length = 128;

// Opening. Text input of a missing file fails with 53; text output creates
// or empties; record files and binary access create a missing file and keep
// an existing one, opening it read-only when it may only be read.
FileId open_text_input(FileTable& files, const Text& name);
FileId open_text_output(FileTable& files, const Text& name);
FileId open_record_file(FileTable& files, const Text& name,
                        long record_length = standard_record_length);
FileId open_binary(FileTable& files, const Text& name);

// Text files: lines end in CR LF; see read_line's rules in text_input.cpp.
Text read_line(FileTable& files, FileId f);
void write_line(FileTable& files, FileId f, const Text& t);
bool at_end(FileTable& files, FileId f);

// Record files: 2-byte little-endian length, then the text; never padded.
void write_record_text(FileTable& files, FileId f, const Text& t);
Text read_record_text(FileTable& files, FileId f);
void seek_record(FileTable& files, FileId f, long n);

// Binary access: positions are 1-based; reads past the end give zero bytes.
Text read_block(FileTable& files, FileId f, long n);
void seek_byte(FileTable& files, FileId f, long p);
long byte_position(FileTable& files, FileId f);
long file_length(FileTable& files, FileId f);

// Closing a file that is not open does nothing. A file whose pending lines
// cannot be written is closed all the same and the failure is raised;
// close_all closes every file first and then raises the first failure.
void close(FileTable& files, FileId f);
void close_all(FileTable& files);
bool is_open(const FileTable& files, FileId f);

// Deletes every file matching the name ("*" and "?" allowed in its last
// part); 53 when none matches, 75 when one may not be deleted, 55 when one
// is open in the program.
void delete_files(FileTable& files, const Text& name);
// 53 missing old, 76 missing directory, 58 existing new, 74 other disk,
// 55 either open.
void rename_file(FileTable& files, const Text& old_name, const Text& new_name);
// Gives old the name new, replacing new when it exists, in one step: there is
// no moment without a file of the new name.
void replace_file(FileTable& files, const Text& old_name, const Text& new_name);

}  // namespace kestrin
