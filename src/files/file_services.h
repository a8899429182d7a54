// Services on whole files by DOS name: deleting, renaming and replacing
// files, reading a file whole and writing one whole in the place of the old,
// making what was written durable, and comparing the times of two files.
// In a dry run (keep_changes_in_memory) each of them works on the files in
// memory and only asks the disk what it would refuse.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "files/files.h"
#include "text/checksum.h"

namespace kestrin {

// Deletes every file matching the name ("*" and "?" allowed in its last
// part); 53 when none matches, 75 when one may not be deleted, 55 when one
// is open in the program.
void delete_files(FileTable& files, const Text& name);
// 53 missing old, 76 missing directory, 58 existing new, 74 other disk,
// 55 either open.
void rename_file(FileTable& files, const Text& old_name, const Text& new_name);
// Gives old the name new, replacing new when it exists, in one step: there is
// no moment without a file of the new name. The file that takes the name
// gets the permission bits of the one it replaces, and its group where this
// process may set it. The same as prepare_replacement and then
// complete_replacement.
void replace_file(FileTable& files, const Text& old_name, const Text& new_name);
// The first half of replace_file: old takes over the mode and group of new,
// and its bytes reach the disk.
void prepare_replacement(FileTable& files, const Text& old_name, const Text& new_name);
// The second half: the rename, and the directory synced so that it lasts.
void complete_replacement(FileTable& files, const Text& old_name, const Text& new_name);

// Whether a file of the name is there (in a dry run, as the run left it),
// and whether it is a regular file.
bool file_exists(FileTable& files, const Text& name);
bool is_regular_file(FileTable& files, const Text& name);
// The same, for a decision that must not rest on a failed look: false only
// when the disk says that no file of the name is there; a look it refuses
// (a directory on the way missing, an I/O error) fails.
bool file_is_there(FileTable& files, const Text& name);

// The whole of a file; empty for a file that is not there.
std::string read_whole_file(FileTable& files, const Text& name);
// The same bytes handed to `take` a block at a time, for files too large to
// hold whole.
void read_file_in_blocks(FileTable& files, const Text& name,
                         const std::function<void(std::string_view)>& take);
// The checksum and length of a file's bytes, taken a block at a time, so
// that a large bulletin is never held whole.
Checksum checksum_of_file(FileTable& files, const Text& name);
// Writes the bytes as a new file beside the named one (its name with ".new"
// appended), syncs it, renames it over the named file and syncs the
// directory, so that a crash or a power cut leaves the old bytes or the new
// ones, never a mix. A link at the name is replaced by the new file: what
// it points at is never written. The new file takes over the mode and the
// group of the old one.
void write_whole_file(FileTable& files, const Text& name, const std::string& bytes);

// The directory that holds the named file, synced, so that the creations,
// removals and renames in it last.
void sync_directory_of(FileTable& files, const Text& name);
// Whether two named files lie in the same directory.
bool in_same_directory(FileTable& files, const Text& a, const Text& b);
// Whether `name` is missing, or was last written before `than` (false when
// `than` is missing or no regular file). A file that a dry run wrote counts
// as written last.
bool missing_or_older(FileTable& files, const Text& name, const Text& than);

}  // namespace kestrin
