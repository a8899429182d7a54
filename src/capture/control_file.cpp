#include "capture/control_file.h"

#include "core/messages.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/file_services.h"
#include "files/text_input.h"

namespace kestrin {

void read_control_file(RunContext& context, const Settings& settings, RunFiles& names,
                       Eligibility& eligibility) {
  // A control file that cannot be read is no error: its trap names a
  // stand-in file and the run goes on.
  arm(context, Trap::control_file);
  names.control_file_name = settings.cf;
  FileTable& files = context.files;
  // Its usual state between calls: no control file, and no failure made of it.
  if (!file_exists(files, names.control_file_name)) {
    names.control_file_name = control_stand_in;
    return;
  }
  const FileId file = open_text_input(files, names.control_file_name);
  if (!at_end(files, file)) eligibility.control_speed = read_line(files, file);
  if (!at_end(files, file)) eligibility.control_veto = read_line(files, file);
  if (eligibility.control_veto == "1") {
    stop_with_message(context, msg::vetoed, names.control_file_name,
                      "line 2 of " + path_on_disk(names.control_file_name) +
                          " is \"1\": this caller is not to be listed",
                      CursorAfterStop::row6_column11, Outcome::nobody_listed);
  }
  close(files, file);
}

}  // namespace kestrin
