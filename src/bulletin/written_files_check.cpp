#include "bulletin/written_files_check.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bulletin/bulletin_rebuild.h"
#include "core/configuration.h"
#include "core/kept_days.h"
#include "core/messages.h"
#include "files/file_names.h"
#include "text/error.h"

namespace kestrin {

namespace {

// A file the run writes, in the sysop's words; link_told: a link at its
// name is replaced by the run, and told (the compiled bulletin is the
// compiler's to write, as it writes it).
struct Written {
  Text name;
  Text role;
  bool link_told = true;
};

std::vector<Written> replaced_files(const Settings& settings, const RunFiles& names) {
  std::vector<Written> files{{names.data_file_name, "the data file"},
                             {names.output_file_name, "the bulletin"},
                             {new_bulletin_of(settings, names), "the new bulletin"},
                             {names.compiled_file_name, "the compiled bulletin", false}};
  for (int day = 1; day <= settings.keep_days; ++day) {
    files.push_back({kept_name(settings, day, "mec"), "a kept day's bulletin"});
    files.push_back({kept_name(settings, day, "bbs"), "a kept day's compiled bulletin"});
  }
  for (const char* list : {screen_list_file, format_list_file, exclusion_list_file}) {
    files.push_back({list, "a list file"});
  }
  return files;
}

Text errno_cause(int e) {
  return Text(std::strerror(e)) + " (error " + std::to_string(error_number_of_errno(e)) + ")";
}

// What stands at the name of a file the run replaces.
void check_replaced(Disk& disk, const Written& file, Findings& findings) {
  const std::string path = resolve_name(disk, file.name).path;
  EntryInfo info;
  if (disk.lstat(path, info) != 0 || info.kind == EntryInfo::Kind::regular) return;
  if (info.kind != EntryInfo::Kind::link) {
    findings.push_back(error_finding(path + ", " + file.role + ", is " +
                                     entry_kind_text(info.kind) + ": a run could not replace it"));
  } else if (file.link_told) {
    findings.push_back(
        warning_finding(path + ", " + file.role +
                        ", is a symbolic link: a run replaces the link with the file "
                        "it writes, and what the link points to keeps its bytes"));
  }
}

// A directory a run writes in, and the files it writes there.
struct Place {
  std::string directory;  // as the run names it: "" for the current one
  std::string absolute;
  std::vector<std::string> files;
};

void add_place(std::vector<Place>& places, Disk& disk, const Text& name) {
  const std::string path = resolve_name(disk, name).path;
  const std::string directory = directory_part(path);
  const std::string absolute = absolute_path(directory.empty() ? "." : directory);
  auto place = std::find_if(places.begin(), places.end(),
                            [&](const Place& p) { return p.absolute == absolute; });
  if (place == places.end()) place = places.insert(places.end(), Place{directory, absolute, {}});
  const std::string file = path.substr(directory.size());
  if (std::find(place->files.begin(), place->files.end(), file) == place->files.end()) {
    place->files.push_back(file);
  }
}

void check_place(Disk& disk, const Place& place, Findings& findings) {
  const int e = disk.may_change(place.directory);
  if (e == 0) return;
  Text files;
  for (const std::string& file : place.files) files += (files.empty() ? "" : ", ") + file;
  const Text shown = place.directory.empty() ? Text("the current directory") : place.directory;
  findings.push_back(error_finding(shown + " may not be written: " + errno_cause(e) +
                                   "; a run could not write " + files + " there"));
}

// The history grows in place: it must be a file that may be written, and
// one that is not there is made in its directory.
void check_history(Disk& disk, const Text& name, std::vector<Place>& places, Findings& findings) {
  const std::string path = resolve_name(disk, name).path;
  EntryInfo info;
  const Text consequence = "; a run would end with " + in_quotes(msg::cannot_write_history) +
                           " once it has compiled the bulletin";
  if (disk.lstat(path, info) != 0) {
    add_place(places, disk, name);
  } else if (info.kind == EntryInfo::Kind::link) {
    findings.push_back(error_finding(path +
                                     ", the history, is a symbolic link, which a run does "
                                     "not write through" +
                                     consequence));
  } else if (info.kind != EntryInfo::Kind::regular) {
    findings.push_back(
        error_finding(path + ", the history, is " + entry_kind_text(info.kind) + consequence));
  } else {
    DiskHandle handle = no_handle;
    const int e = disk.open(path, O_WRONLY, handle);
    if (e == 0) disk.close(handle);
    if (e != 0) {
      findings.push_back(error_finding(
          path + ", the history, may not be written: " + errno_cause(e) + consequence));
    }
  }
}

}  // namespace

Findings written_file_findings(RunContext& context, const Settings& settings,
                               const RunFiles& names) {
  Disk& disk = disk_of(context.files);
  Findings findings;
  std::vector<Place> places;
  for (const Written& file : replaced_files(settings, names)) {
    check_replaced(disk, file, findings);
    add_place(places, disk, file.name);
  }
  // The control file is made and removed as it is used up.
  if (!names.control_file_name.empty()) add_place(places, disk, names.control_file_name);
  if (!names.history_file_name.empty()) {
    check_history(disk, names.history_file_name, places, findings);
  }
  for (const Place& place : places) check_place(disk, place, findings);
  return findings;
}

}  // namespace kestrin
