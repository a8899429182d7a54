#include "capture/exclusion_list.h"

#include "common/record_access.h"
#include "common/text_input.h"
#include "core/configuration.h"

namespace kestrin {

bool in_exclusion_list(Run& run, FileId list, const Text& name) {
  const Text wanted = upper_case(name);
  seek_record(run.files, list, 1);
  for (int read = 0; read < run.exclusion_count && !at_end(run.files, list); ++read) {
    if (upper_case(read_record_text(run.files, list)) == wanted) return true;
  }
  return false;
}

void check_exclusion_list(Run& run) {
  const FileId list = open_record_file(run.files, exclusion_list_file);
  if (in_exclusion_list(run, list, run.call.nme)) run.caller_excluded = true;
  close_all(run.files);
}

}  // namespace kestrin
