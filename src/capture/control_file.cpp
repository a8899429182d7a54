#include "capture/control_file.h"

#include "common/text_input.h"
#include "core/messages.h"
#include "core/traps.h"

namespace kestrin {

void read_control_file(Run& run) {
  run.control_file_name = run.settings.cf;
  // A control file that cannot be read is no error: its trap names a
  // stand-in file and the run goes on.
  arm(run, Trap::control_file);
  const FileId file = open_text_input(run.files, run.control_file_name);
  if (!at_end(run.files, file)) run.control_speed = read_line(run.files, file);
  if (!at_end(run.files, file)) run.control_veto = read_line(run.files, file);
  if (run.control_veto == "1") stop_with_message(run, msg::vetoed, run.control_file_name);
  close(run.files, file);
}

}  // namespace kestrin
