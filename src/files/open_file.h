// What the file table keeps for each open file, shared by the units that
// implement files.h (opening and closing, text input, text output, record
// files and binary access, the file services): the entry of a file id,
// the kind check of a transfer, the questions to the seams, the test
// whether a file is open in the program, and the reads and lengths of an
// open file on its disk.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/disk.h"
#include "files/file_names.h"
#include "files/files.h"
#include "text/error.h"
#include "text/text_coding.h"

namespace kestrin {

enum class FileKind { text_input, text_output, record, binary };

constexpr std::size_t text_buffer_size = 64 * 1024;

// A window of the file; the file's offset of buffer[pos] is the next byte.
struct TextInput {
  std::vector<char> buffer;
  std::size_t pos = 0;
  std::size_t len = 0;
  off_t buffer_offset = 0;
  bool drained = false;  // the last read found the end of the file
  long lines_read = 0;   // so that a cause can name the line
  off_t first_line = 0;  // after a byte order mark that is dropped
  // A template found to be UTF-8 is read as code page 437.
  bool from_utf8 = false;
  Utf8Decoder decoder;
  long lacking_line = 0;
  char32_t lacking = 0;
};

// Lines not yet on disk; `committed` is the length that reached the disk.
struct TextOutput {
  std::string pending;
  off_t committed = 0;
};

struct OpenFile {
  FileKind kind = FileKind::text_input;
  Disk* disk = nullptr;  // the disk it was opened on
  DiskHandle handle = no_handle;
  std::string path;
  dev_t device = 0;  // which file it is, as its disk tells
  ino_t inode = 0;
  bool writable = true;
  int write_refusal = 0;  // the errno with which opening for writing was refused
  long record_length = standard_record_length;
  long next = 1;  // the next record, or the 1-based next byte
  bool at_end = false;
  // Record files: the length as the program has left it (taken at the
  // opening), and the first bytes as the first read found them, until the
  // next write.
  off_t length = 0;
  std::string head;
  bool head_read = false;
  TextInput input;
  TextOutput output;
};

class MemoryDisk;
class KeptListings;

struct FileTable::Impl {
  Disk* below = nullptr;  // the real disk, or a test's
  std::unique_ptr<MemoryDisk> memory;
  std::unique_ptr<MemoryDisk> taken;  // a plan taken and not yet settled
  std::unique_ptr<KeptListings> listings;
  // The listings of the disk below while a run's plan is over them.
  std::unique_ptr<KeptListings> under_plan;
  Disk* disk = nullptr;  // the top of them
  // Disks the table stood on before: an opening may still read through one.
  std::vector<std::unique_ptr<Disk>> earlier;
  std::map<FileId, OpenFile> open;
  std::map<Text, std::string> canonical_paths;  // by DOS name, as found
  ~Impl();
};

// The name resolved as the table sees the files, on its disk.
ResolvedName resolve_in(FileTable& files, const Text& name);

// Up to n bytes of the file from offset on; `got` tells how many it held.
// 0 or the errno of the refusal.
int read_file_at(const OpenFile& file, char* data, std::size_t n, off_t offset,
                 std::size_t& got);
// The file's length; 0 or the errno of the refusal.
int size_of_file(const OpenFile& file, off_t& size);

// The entry of an open file; 52 when the id is not open.
OpenFile& open_file_of(FileTable& files, FileId f);
// The entry for a transfer of that kind; 52 not open, 54 another kind.
OpenFile& transfer_file(FileTable& files, FileId f, FileKind kind);

// A failure's cause is the operation and its file, `what` ("read line 3 of
// day.scr", "rename callers2.mec to /bbs/callers.mec"), and the reason;
// `path` is the file the operation concerns, which the error carries when
// the operation was to change it (write, create, rename, delete, close).
[[noreturn]] void fail_with_errno(int e, const std::string& what, const std::string& path);
// For a refusal of the seam or a check of the file layer's own.
[[noreturn]] void fail_because(int number, const std::string& what, const std::string& reason,
                               const std::string& path);

// Fails as the system would when the seam refuses the operation; `what`
// makes the operation's words, only then. The failure names the file of
// `path`, or of `failing` where that is another (a rename's target).
template <class What>
void ask_fault(FileTable& files, FileOp op, const std::string& path, const What& what,
               const std::string* failing = nullptr) {
  if (!files.fault) return;
  const int number = files.fault(op, path);
  if (number != 0) fail_because(number, what(), error_message(number), failing ? *failing : path);
}

// How many of the `size` bytes of a write at `offset` the disk takes: all of
// them unless the room seam says it fills up first.
std::size_t bytes_landing(const RoomHook& room, const OpenFile& file, off_t offset,
                          std::size_t size);

// By POSIX path, for the durable changes of file_services.cpp and of a
// plan's steps (plan_steps.h). take_over_access: the new file gets the old
// one's mode and group, as far as it may. sync_directory: the directory of
// the file at path, synced; a refusal of the seam skips it, and a failure
// is not one of the change it makes durable. write_new_file: created
// exclusively (a leftover removed first, never written through), written,
// synced and closed; removed again when any of it fails.
// looked_at: what lstat told of old_path a moment before, if it was asked;
// an entry that is no link needs no second look.
void take_over_access(Disk& disk, const std::string& old_path, const std::string& new_path,
                      const EntryInfo* looked_at = nullptr);
void sync_directory(FileTable& files, const std::string& path);
void sync_directory_at(FileTable& files, const std::string& prefix);  // "" or ending in "/"
void write_new_file(FileTable& files, const std::string& path, const std::string& bytes);

// Whether the file at path is one the program holds open.
bool open_in_program(const FileTable& files, const std::string& path);

// The text input whose lines are to be read, checked as read_line checks it
// (text_input.cpp), and its next line put onto the end of `into` (or passed
// over for nullptr), asking the seam as read_line does: for the units that
// move lines from one file to another.
OpenFile& line_source(FileTable& files, FileId f);
void take_next_line(FileTable& files, OpenFile& file, Text* into);

}  // namespace kestrin
