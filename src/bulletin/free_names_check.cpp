#include "bulletin/free_names_check.h"

#include <vector>

#include "bulletin/bulletin_rebuild.h"
#include "core/configuration.h"
#include "core/data_file.h"
#include "core/kept_days.h"
#include "files/dos_path.h"
#include "files/file_names.h"

namespace kestrin {

namespace {

struct RunFile {
  Text name;
  Text role;
  bool made = false;      // a name the run gives a file it makes, which must be free
  std::string path = {};  // as the system resolves it, links followed
  bool there = false;
};

void add_rotation(const Settings& settings, std::vector<RunFile>& files) {
  const std::vector<Text> screens = list_records(settings, screen_list_file);
  for (const Text& screen : screens) files.push_back({screen, "a Screen file (SC)"});
  for (const Text& format : list_records(settings, format_list_file)) {
    if (format != format_after_screen) {
      files.push_back({format, "a Format file (FM)"});
      continue;
    }
    for (const Text& screen : screens) {
      files.push_back({format_file_after_screen(screen), "a Format file (FM)"});
    }
  }
}

std::vector<RunFile> run_files(const Settings& settings, const RunFiles& names) {
  std::vector<RunFile> files{{names.config_file_name, "the configuration"},
                             {names.log_file_name, "the log (LG)"},
                             {names.last_user_file_name, "the last user file (LU)"},
                             {names.data_file_name, "the data file (DT)"},
                             {names.output_file_name, "the bulletin (OU)"},
                             {names.compiled_file_name, "the compiled bulletin"},
                             {names.control_file_name, "the control file (CF)"},
                             {new_bulletin_of(settings, names), "the new bulletin", true},
                             {names.history_file_name, "the history (HI)", true}};
  for (int day = 1; day <= settings.keep_days; ++day) {
    for (const char* extension : {"mec", "bbs"}) {
      files.push_back({kept_name(settings, day, extension), "a kept day's bulletin (KD)", true});
    }
  }
  for (const char* list : {screen_list_file, format_list_file, exclusion_list_file}) {
    files.push_back({list, "a list file"});
  }
  add_rotation(settings, files);
  return files;
}

// One file under both names: the same path as the system resolves it, or
// the same letters where one of them is not there yet, as a DOS name finds
// the other once it is made.
bool same_file(const RunFile& a, const RunFile& b) {
  return a.path == b.path || (!(a.there && b.there) && same_letters(a.path, b.path));
}

}  // namespace

Findings taken_name_findings(const Settings& settings, const RunFiles& names) {
  std::vector<RunFile> files = run_files(settings, names);
  std::erase_if(files, [](const RunFile& file) { return file.name.empty(); });
  for (RunFile& file : files) {
    file.path = canonical_path(file.name);
    file.there = resolve_name(real_disk(), file.name).exists;
  }
  Findings findings;
  for (size_t made = 0; made < files.size(); ++made) {
    if (!files[made].made) continue;
    for (size_t other = 0; other < files.size(); ++other) {
      // A pair of made names is told once.
      const bool told = files[other].made && other < made;
      if (other == made || told || !same_file(files[made], files[other])) continue;
      findings.push_back(error_finding(files[made].role + " and " + files[other].role +
                                       " are one file, " + files[made].path +
                                       ": a run would write the one over the other"));
    }
  }
  return findings;
}

}  // namespace kestrin
