// Open files of the program: text input, text output, record files and
// binary access, kept in one table so that closing everything, "file already
// open" and the failure seam work in one place. This unit opens and closes
// them; text_input.h, text_output.h, record_access.h and file_services.h
// hold the transfers and the services on whole files. Names are DOS names (see
// file_names.h); failures throw RunError with the error numbers of error.h.
//
// The seam: when FileTable::fault is set it is asked before every operation
// that touches the file system and may answer an error number, which the
// operation then fails with as if the system had refused it (0 lets the
// operation go on). Tests use it to reach every trap's path, or to end the
// process at the k-th operation as a crash or a power cut would. It is asked
// once per call: open for every opening, read for read_line,
// read_record_text and read_block, write for write_line and
// write_record_text, close for each file closed (a refusal stands for a
// failed flush), remove once per delete_files, rename with the old name,
// length for file_length and length_at_opening, sync before each fsync with
// the path of the file or of its directory; positioning and at_end are not
// asked. The path is the DOS name when the name does not resolve.
//
// FileTable::room, when set, is asked before the bytes of a write go to the
// disk and answers how many of them the disk takes; fewer than all stands
// for a disk that fills up in the middle of the write: those bytes land and
// the write is refused as full.
//
// The files live on a disk (disk.h): the real one, unless a test hands the
// table another. A dry run puts a disk in memory over it
// (keep_changes_in_memory), and a run keeps the listings of the directories
// it reads to find names in another letter case (keep_listings).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "files/disk.h"
#include "files/file_names.h"
#include "files/memory_disk.h"
#include "text/text.h"

namespace kestrin {

enum class FileOp { open, read, write, close, remove, rename, length, sync };

// Called with the operation and the POSIX path it concerns.
using FaultHook = std::function<int(FileOp op, const std::string& path)>;

// Called with the file's POSIX path and the write's offset and size.
using RoomHook = std::function<long(const std::string& path, long offset, long size)>;

using FileId = int;
constexpr FileId no_file = -1;

struct FileTable {
  FileTable();                     // on the real disk
  explicit FileTable(Disk& disk);  // on a disk of the test's
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  FaultHook fault;
  RoomHook room;

  struct Impl;
  std::unique_ptr<Impl> impl;
};

// The disk the table's files are on, as the run sees it: with the changes
// kept in memory and the listings kept, when it keeps them.
Disk& disk_of(FileTable& files);
// canonical_path of the name, found once per table: a run keys its
// listing memory by the log's path, which it needs at every look.
const std::string& canonical_path_in(FileTable& files, const Text& dos_name);

constexpr long standard_record_length = 128;

// A dry run: from now on every creation, write, deletion and rename of the
// table's files is kept in memory over the files on disk, and every later
// opening, lookup and listing sees it there. The disk is only read; what the
// system would refuse (a directory or a file that may not be written) is
// asked of it and refused as a run would be refused. Nothing is synced.
void keep_changes_in_memory(FileTable& files);
bool keeps_changes_in_memory(const FileTable& files);
// A run's plan: from now on every change is kept in memory, as in a dry
// run, until the plan is taken (take_plan) and made real (plan_steps.h).
// In a dry run the changes are in memory already, and stay there.
void begin_plan(FileTable& files);
// Files made under the name are written straight to the disk below (see
// MemoryDisk::write_through): the new bulletin, too large to keep.
void write_through(FileTable& files, const Text& name);
// The name's state on the disk as it is now is what the plan sees of it
// from now on (see MemoryDisk::pin); changed_pins tells the paths of the
// pinned names whose state on the disk has changed since.
void pin_name(FileTable& files, const Text& name);
std::vector<std::string> changed_pins(FileTable& files);
// The plan's changes, in order; from now on the table is on the disk below
// again. Every file must be closed. What the plan wrote through stays to be
// abandoned until the plan is settled.
std::vector<PlannedChange> take_plan(FileTable& files);
// A plan that is not to be carried out (a dry run's, too): what it wrote
// through is removed, and the table is on the disk below again. Nothing is
// removed once the plan is settled.
void abandon_plan(FileTable& files);
// A plan whose changes are noted where the next run finds them: nothing of
// it is to be abandoned any more.
void settle_plan(FileTable& files);
// From now on the names of each directory read are kept, up to date with
// the table's own changes (see kept_listings.h). Once another hand may
// have changed the directories, they are doubted: each is checked at its
// next use against its directory's stamp, and read anew unless it holds;
// a dry run's listings, over changes in memory, are forgotten.
void keep_listings(FileTable& files);
void doubt_listings(FileTable& files);

// Opening. Text input of a missing file fails with 53; text output creates
// or empties; record files and binary access create a missing file and keep
// an existing one, opening it read-only when it may only be read. No opening
// ever waits: a FIFO, a device or a socket in a file's place fails at once
// with 68 and a cause that says what it is (text output may go to a
// character device).
FileId open_text_input(FileTable& files, const Text& name);
FileId open_text_output(FileTable& files, const Text& name);
FileId open_record_file(FileTable& files, const Text& name,
                        long record_length = standard_record_length);
FileId open_binary(FileTable& files, const Text& name);
// Binary access to a file of another program that is only read (the Maximus
// log and last user file): opened read-only and never created, 53 when it
// is missing.
FileId open_binary_for_reading(FileTable& files, const Text& name);
// The same by the name as resolve_in found it a moment before, for a reader
// that also stamps the file: one resolution serves both.
FileId open_binary_for_reading(FileTable& files, const Text& name, const ResolvedName& found);
// The same, except that a missing file is created empty, as binary access
// creates one (the reset's log, before Maximus has written one).
FileId open_binary_for_reading_or_create(FileTable& files, const Text& name);

// Creating afresh, for the files made new on every run (the new bulletin,
// the list files, the control file's probe): a leftover of the name, be it a
// file, a link or a FIFO, is removed first and the file is created
// exclusively, so that nothing is ever written through a link planted there.
// 55 when the leftover is open in the program, 75 when it is a directory.
FileId create_text_output(FileTable& files, const Text& name);
FileId create_record_file(FileTable& files, const Text& name,
                          long record_length = standard_record_length);

// Closing a file that is not open does nothing. A file whose pending lines
// cannot be written is closed all the same and the failure is raised;
// close_all closes every file first and then raises the first failure.
void close(FileTable& files, FileId f);
void close_all(FileTable& files);
bool is_open(const FileTable& files, FileId f);

}  // namespace kestrin
