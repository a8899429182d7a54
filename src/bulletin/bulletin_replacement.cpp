#include "bulletin/bulletin_replacement.h"

#include <vector>

#include "bulletin/bulletin_rebuild.h"
#include "bulletin/history_append.h"
#include "core/run_commit.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/file_services.h"
#include "text/checksum.h"

namespace kestrin {

namespace {

const Text effect_kind = "bulletin";

Text bulletin_key(const RunFiles& names) {
  return checksum_text(canonical_path(names.output_file_name));
}

Text effect_of(FileTable& files, const RunFiles& names, const Text& fresh) {
  const Checksum sum = checksum_of_file(files, fresh);
  return effect_kind + " " + bulletin_key(names) + " " + std::to_string(sum.size) + " " +
         sum.text();
}

// Whether the note asks for the bulletin of this run: another OU's note, or
// one of a kind this version does not know, is not this run's to finish.
bool is_replacement_of(const RunFiles& names, const Text& effect) {
  const std::vector<Text> words = words_of(effect);
  return words.size() == 4 && words[0] == effect_kind && words[1] == bulletin_key(names);
}

}  // namespace

void finish_left_effects(RunContext& context, const Settings& settings, const RunFiles& names,
                         Variables& variables) {
  finish_noted_steps(context, names, variables);
  std::vector<Text>& effects = variables.listing.effects;
  const Text fresh = new_bulletin_of(settings, names);
  for (const Text& effect : effects) {
    if (!is_replacement_of(names, effect) || !is_regular_file(context.files, fresh)) continue;
    arm(context, Trap::output);
    if (effect_of(context.files, names, fresh) != effect) continue;
    replace_file(context.files, fresh, names.output_file_name);
    note_below_panel(context, path_on_disk(fresh) + " took the place of " +
                                  path_on_disk(names.output_file_name) +
                                  ", which the run that listed the last call had left to do");
  }
  // After the bulletin, as the run that listed the call does it. Lines that
  // cannot be written yet wait for the run's own commit, which notes them
  // again.
  variables.history_left = append_history(context, names, effects);
  effects.clear();
}

}  // namespace kestrin
