#include "core/run_commit.h"

#include "core/data_file.h"
#include "core/messages.h"
#include "core/plan_note.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/file_services.h"
#include "files/file_stamp.h"
#include "files/plan_steps.h"

namespace kestrin {

namespace {

std::string absolute_of(FileTable& files, const Text& name) {
  return absolute_path(resolve_name(disk_of(files), name).path);
}

// Another program has changed what the run went by: its plan is void.
void stop_if_changed_meanwhile(RunContext& context, const RunFiles& names,
                               const Variables& variables) {
  FileTable& files = context.files;
  std::vector<std::string> changed = changed_pins(files);
  // Held to the data file as the run loaded it (a run always loads it).
  const FileStamp data = stamp_of(disk_of(files), names.data_file_name);
  const bool loaded = !variables.data_file_stamp.path.empty();
  if (loaded && !data.same_file_state(variables.data_file_stamp)) {
    changed.insert(changed.begin(), data.path);
  }
  if (changed.empty()) return;
  stop_with_message(context, msg::bad_data_file, names.data_file_name,
                    changed.front() +
                        " was made, replaced, written or removed by another program while the "
                        "run planned its changes; nothing was changed, and the next run lists "
                        "the call");
}

// Steps 2 and 3: the steps prepared, the data file saved with their note.
std::vector<PlanStep> prepare_and_note(RunContext& context, const RunFiles& names,
                                       Variables& variables, const std::vector<Text>& later) {
  FileTable& files = context.files;
  close_all(files);
  const std::vector<PlannedChange> changes = take_plan(files);
  const std::string data = absolute_of(files, names.data_file_name);
  arm(context, Trap::output);
  const std::vector<PlanStep> steps = prepare_steps(files, changes, {data, data + ".new"}, data);
  try {
    stop_if_changed_meanwhile(context, names, variables);
    std::vector<Text>& effects = variables.listing.effects;
    effects = plan_note(steps);
    effects.insert(effects.end(), later.begin(), later.end());
    arm(context, Trap::data_file);
    save_variables(context, names, variables);
    context.committed = true;
  } catch (...) {
    discard_steps(files, steps);
    throw;
  }
  settle_plan(files);
  return steps;
}

}  // namespace

void begin_run_plan(RunContext& context, const RunFiles& names, const Text& new_bulletin) {
  FileTable& files = context.files;
  close_all(files);
  begin_plan(files);
  if (!context.dry_run && !new_bulletin.empty()) write_through(files, new_bulletin);
  pin_name(files, names.data_file_name);
  if (!names.output_file_name.empty()) pin_name(files, names.output_file_name);
}

void commit_plan(RunContext& context, const RunFiles& names, Variables& variables,
                 const std::vector<Text>& later) {
  if (context.dry_run) {
    save_variables(context, names, variables);
    return;
  }
  const std::vector<PlanStep> steps = prepare_and_note(context, names, variables, later);
  arm(context, Trap::output);
  carry_out_steps(context.files, steps, StepsOf::this_run);
}

void carry_out_plan_unnoted(RunContext& context) {
  if (context.dry_run) return;
  FileTable& files = context.files;
  close_all(files);
  const std::vector<PlanStep> steps = prepare_steps(files, take_plan(files), {}, "");
  settle_plan(files);
  carry_out_steps(files, steps, StepsOf::this_run);
}

// Steps the run before made are on the disk once their directory is
// synced. The note that tells of them is only ever replaced by a data file
// written anew, whose directory is synced before the note is gone: steps
// found made in that directory wait for that sync, which costs a run
// nothing more.
void finish_noted_steps(RunContext& context, const RunFiles& names, const Variables& variables) {
  const std::vector<PlanStep> steps = noted_steps(variables.listing.effects);
  if (steps.empty()) return;
  arm(context, Trap::output);
  const std::string data_directory =
      directory_part(canonical_path_in(context.files, names.data_file_name));
  const int made = carry_out_steps(context.files, steps, StepsOf::a_note, data_directory);
  if (made > 0) {
    note_below_panel(context, "the run before ended before it had made all its changes: " +
                                  std::to_string(made) + (made == 1 ? " was" : " were") +
                                  " made now");
  }
}

}  // namespace kestrin
