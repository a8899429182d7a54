// Deleting and renaming files by DOS name.
#pragma once

#include "common/files.h"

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
// process may set it.
void replace_file(FileTable& files, const Text& old_name, const Text& new_name);

}  // namespace kestrin
