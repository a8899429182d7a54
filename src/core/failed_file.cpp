/*
 * Matches the path of a failed operation against the files a run works with, and gives the
 * sentence and the name to report. The path is made absolute and loses a closing ".new"; files
 * with a fixed or configured name are tried first, and only then the names a bulletin may take in
 * its own directory. Both sides are compared as absolute paths, so two spellings of one file
 * agree. A path that fits nothing gives a null message.
 */
#include "core/failed_file.h"

#include "core/configuration.h"
#include "core/messages.h"
#include "files/file_names.h"

namespace kestrin {

namespace {

const std::string new_suffix = ".new";

std::string absolute_of(FileTable& files, const Text& name) {
  return absolute_path(resolve_name(disk_of(files), name).path);
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The DOS name of a file beside the bulletin: its directory as OU writes it.
Text beside_bulletin(const RunFiles& names, const std::string& base) {
  // For a name without a directory find_last_of gives npos, and npos + 1 is 0: nothing is put
  // before base.
  const Text& bulletin = names.output_file_name;
  return bulletin.substr(0, bulletin.find_last_of("\\/") + 1) + base;
}

// The new bulletin ("callers2.mec", "callers0.mec") or a kept day (OU and a
// digit): true for a base name of these beside the bulletin.
bool is_new_bulletin(const std::string& base) {
  const Text name = upper_case(base);
  return name == "CALLERS2.MEC" || name == "CALLERS0.MEC";
}

bool is_kept_day(FileTable& files, const RunFiles& names, const std::string& base) {
  const Text ou = base_name(absolute_of(files, names.output_file_name));
  // With "DAY.mec" as the bulletin, "DAY3.bbs" is one character longer: stem "DAY", day '3',
  // extension ".bbs". The length tests come first, so that the subtraction cannot wrap and
  // base[stem.size()] exists.
  if (ou.size() < 4 || base.size() != ou.size() + 1) return false;
  const Text stem = ou.substr(0, ou.size() - 4);
  const char day = base[stem.size()];
  const Text extension = base.substr(stem.size() + 1);
  return base.compare(0, stem.size(), stem) == 0 && day >= '1' && day <= '9' &&
         (extension == ".mec" || extension == ".bbs");
}

// The run's files known by name, each with its sentence.
FailedFile named_file(FileTable& files, const RunFiles& names, const std::string& file) {
  const struct {
    const Text& name;
    const char* message;
  } known[] = {
      {names.data_file_name, msg::bad_data_file},
      {names.history_file_name, msg::cannot_write_history},
      {names.control_file_name, msg::cannot_use_up_control},
      {names.output_file_name, msg::cannot_write_bulletin},
      {names.format_file_name, msg::bad_format_file},
  };
  for (const auto& [name, message] : known) {
    // A name still empty is passed over before it is resolved. The first match wins and keeps the
    // run's own spelling.
    if (!name.empty() && absolute_of(files, name) == file) return {message, name};
  }
  for (const char* list : {screen_list_file, format_list_file, exclusion_list_file}) {
    if (absolute_of(files, list) == file) return {msg::cannot_write_lists, list};
  }
  return {};
}

}  // namespace

FailedFile failed_file(FileTable& files, const RunFiles& names, const std::string& path) {
  if (path.empty()) return {};
  std::string file = absolute_path(path);
  const bool is_new = file.size() > new_suffix.size() &&
                      file.compare(file.size() - new_suffix.size(), new_suffix.size(),
                                   new_suffix) == 0;
  if (is_new) file.resize(file.size() - new_suffix.size());
  FailedFile found = named_file(files, names, file);
  const std::string base = base_name(file);
  // The empty test must stay first: it keeps an empty bulletin name from being resolved here and,
  // through beside, in is_kept_day.
  const bool beside = !names.output_file_name.empty() &&
                      directory_part(file) ==
                          directory_part(absolute_of(files, names.output_file_name));
  if (found.message == nullptr && beside && is_new_bulletin(base)) {
    found = {msg::cannot_write_bulletin, beside_bulletin(names, base)};
  }
  if (found.message == nullptr && beside && is_kept_day(files, names, base)) {
    found = {msg::cannot_keep_bulletin, beside_bulletin(names, base)};
  }
  return found;
}

}  // namespace kestrin
