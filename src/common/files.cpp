#include "common/files.h"

namespace kestrin {

struct FileTable::Impl {};

FileTable::FileTable() : impl(std::make_unique<Impl>()) {}
FileTable::~FileTable() = default;

FileId open_text_input(FileTable&, const Text&) { return no_file; }
FileId open_text_output(FileTable&, const Text&) { return no_file; }
FileId open_record_file(FileTable&, const Text&, long) { return no_file; }
FileId open_binary(FileTable&, const Text&) { return no_file; }
Text read_line(FileTable&, FileId) { return {}; }
void write_line(FileTable&, FileId, const Text&) {}
bool at_end(FileTable&, FileId) { return true; }
void write_record_text(FileTable&, FileId, const Text&) {}
Text read_record_text(FileTable&, FileId) { return {}; }
void seek_record(FileTable&, FileId, long) {}
Text read_block(FileTable&, FileId, long) { return {}; }
void seek_byte(FileTable&, FileId, long) {}
long byte_position(FileTable&, FileId) { return 0; }
long file_length(FileTable&, FileId) { return 0; }
void close(FileTable&, FileId) {}
void close_all(FileTable&) {}
bool is_open(const FileTable&, FileId) { return false; }
void delete_files(FileTable&, const Text&) {}
void rename_file(FileTable&, const Text&, const Text&) {}
void replace_file(FileTable&, const Text&, const Text&) {}

}  // namespace kestrin
