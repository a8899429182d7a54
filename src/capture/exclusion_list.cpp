/*
 * Looks a caller's name up in the exclusion list by reading its records in turn, with both sides
 * in upper case.
 */
#include "capture/exclusion_list.h"

#include "core/configuration.h"
#include "core/traps.h"
#include "files/record_access.h"
#include "files/text_input.h"

namespace kestrin {

bool in_exclusion_list(FileTable& files, FileId list, int exclusion_count, const Text& name) {
  const Text wanted = upper_case(name);
  seek_record(files, list, 1);
  // The count bounds the search as well as the file's end: records past it are not compared, and a
  // count of 0 excludes nobody.
  for (int read = 0; read < exclusion_count && !at_end(files, list); ++read) {
    if (upper_case(read_record_text(files, list)) == wanted) return true;
  }
  return false;
}

bool check_exclusion_list(RunContext& context, const Settings& settings, const Text& caller_name) {
  // The last user file's trap, as the last user record left it.
  arm(context, Trap::last_user);
  const FileId list = open_record_file(context.files, exclusion_list_file);
  const bool excluded =
      in_exclusion_list(context.files, list, settings.exclusion_count, caller_name);
  close_all(context.files);
  return excluded;
}

}  // namespace kestrin
