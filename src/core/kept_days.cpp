#include "core/kept_days.h"

#include <vector>

#include "core/traps.h"
#include "files/file_names.h"
#include "files/file_services.h"
#include "text/checksum.h"

namespace kestrin {

namespace {

const Text effect_kind = "keep";

Text bulletin_key(const Settings& settings) {
  return checksum_text(canonical_path(settings.ou + ".mec"));
}

// What the name holds, as a move's identity: "-" when it is not there.
Text identity_at(FileTable& files, const Text& name) {
  if (!is_regular_file(files, name)) return "-";
  const Checksum sum = checksum_of_file(files, name);
  return std::to_string(sum.size) + " " + sum.text();
}

// Makes one move of a note an older version left unless it is done. A
// source that no longer holds what was noted has been moved or changed by
// another hand: it is left alone.
void carry_out(FileTable& files, const Settings& settings, const KeepNote& move) {
  const Text to = kept_name(settings, move.day + 1, move.extension);
  if (move.identity == "-") {
    if (file_exists(files, to)) delete_files(files, to);
    return;
  }
  if (identity_at(files, to) == move.identity) return;
  const Text from = kept_name(settings, move.day, move.extension);
  if (identity_at(files, from) != move.identity) return;
  replace_file(files, from, to);
}

// A kept day moves on; the day's compiled bulletin is copied, as callers
// see it until the run's compile replaces it.
void keep_one_day(FileTable& files, const Text& from, const Text& to, bool copy) {
  if (copy) {
    write_whole_file(files, to, read_whole_file(files, from));
  } else {
    replace_file(files, from, to);
  }
}

}  // namespace

Text kept_name(const Settings& settings, int day, const Text& extension) {
  return settings.ou + (day == 0 ? "" : std::to_string(day)) + "." + extension;
}

Text to_text(const KeepNote& note) {
  return effect_kind + " " + note.bulletin + " " + std::to_string(note.day) + " " +
         note.extension + " " + note.identity;
}

bool from_text(const Text& text, KeepNote& note) {
  const std::vector<Text> words = words_of(text);
  if (words.size() < 5 || words.size() > 6 || words[0] != effect_kind ||
      !is_checksum_text(words[1])) {
    return false;
  }
  if (!is_digits(words[2], 2) || std::stoi(words[2]) >= most_kept_days) return false;
  if (words[3] != "mec" && words[3] != "bbs") return false;
  const bool none = words.size() == 5 && words[4] == "-";
  const bool bytes = words.size() == 6 && is_digits(words[4], 18) && is_checksum_text(words[5]);
  if (!none && !bytes) return false;
  const KeepNote read{words[1], std::stoi(words[2]), words[3],
                      none ? "-" : std::to_string(std::stoll(words[4])) + " " + words[5]};
  if (to_text(read) != text) return false;
  note = read;
  return true;
}

void keep_days_bulletins(RunContext& context, const Settings& settings, Variables& variables) {
  if (settings.keep_days == 0 || variables.days_kept) return;
  if (variables.last_run_date == run_today(context)) return;
  variables.days_kept = true;
  arm(context, Trap::kept_days);
  FileTable& files = context.files;
  close_all(files);
  // From the oldest on, so that no name is taken before it is free. The
  // moves are the run's plan: they are made with the rest, or not at all.
  for (const char* extension : {"mec", "bbs"}) {
    for (int day = settings.keep_days - 1; day >= 0; --day) {
      const Text from = kept_name(settings, day, extension);
      const Text to = kept_name(settings, day + 1, extension);
      if (file_is_there(files, from)) {
        keep_one_day(files, from, to, day == 0 && Text(extension) == "bbs");
      } else if (file_is_there(files, to)) {
        delete_files(files, to);
      }
    }
  }
}

void finish_kept_days(RunContext& context, const Settings& settings, Variables& variables) {
  std::vector<Text>& effects = variables.listing.effects;
  bool found = false;
  for (const Text& effect : effects) {
    KeepNote move;
    if (!from_text(effect, move) || move.bulletin != bulletin_key(settings)) continue;
    arm(context, Trap::kept_days);
    carry_out(context.files, settings, move);
    found = true;
  }
  // The day was kept by the run that noted it.
  if (found) variables.days_kept = true;
}

}  // namespace kestrin
