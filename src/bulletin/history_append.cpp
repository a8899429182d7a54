#include "bulletin/history_append.h"


#include "core/panel.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/file_services.h"
#include "files/files.h"
#include "files/record_access.h"
#include "text/checksum.h"

namespace kestrin {

namespace {

const Text effect_kind = "history";
const Text piece_kind = "history-line ";
// A record holds 126 bytes of text.
constexpr std::size_t piece_size = 100;

Text history_key(const RunFiles& names) {
  return checksum_text(canonical_path(names.history_file_name));
}

bool is_count(const Text& t) {
  return !t.empty() && t.size() <= 18 &&
         t.find_first_not_of("0123456789") == Text::npos;
}

// One note of this history file, read from the effects at `at`.
struct HistoryNote {
  long length_before = 0;
  Text line;
};

bool read_note(const RunFiles& names, const std::vector<Text>& effects, std::size_t at,
               HistoryNote& note) {
  const std::vector<Text> words = words_of(effects[at]);
  if (words.size() != 5 || words[0] != effect_kind || words[1] != history_key(names) ||
      !is_count(words[2]) || !is_count(words[3])) {
    return false;
  }
  note.length_before = std::stol(words[2]);
  note.line.clear();
  for (std::size_t n = at + 1; n < effects.size() && effects[n].rfind(piece_kind, 0) == 0; ++n) {
    note.line += effects[n].substr(piece_kind.size());
  }
  return note.line.size() == std::stoul(words[3]) && checksum_text(note.line) == words[4];
}

// The line is written at the length the history had before it: over what
// a cut-short append left, or after the end. A history that has grown past
// the line, or shrunk below where it began, is another's doing and is left
// alone.
void carry_out(RunContext& context, const RunFiles& names, const HistoryNote& note) {
  FileTable& files = context.files;
  const Text& name = names.history_file_name;
  const FileId history = open_binary(files, name);
  const long length = file_length(files, history);
  const long end = note.length_before + static_cast<long>(note.line.size());
  if (length >= end) {
    seek_byte(files, history, note.length_before + 1);
    const bool there = read_block(files, history, static_cast<long>(note.line.size())) == note.line;
    if (there || length > end) {
      close(files, history);
      if (!there) {
        note_below_panel(context, path_on_disk(name) + " has changed since the call was listed; " +
                                      "its line was not added");
      }
      return;
    }
  }
  if (length < note.length_before) {
    close(files, history);
    note_below_panel(context, path_on_disk(name) + " is shorter than when the call was listed; " +
                                  "its line was not added");
    return;
  }
  seek_byte(files, history, note.length_before + 1);
  write_block(files, history, note.line);
  sync_open_file(files, history);
  close(files, history);
  // A history made by this run lasts only with its directory entry.
  sync_directory_of(files, name);
}

}  // namespace

std::vector<Text> history_effects(FileTable& files, const RunFiles& names, const Text& line) {
  const FileId history = open_binary(files, names.history_file_name);
  const long length = file_length(files, history);
  close(files, history);
  std::vector<Text> effects{effect_kind + " " + history_key(names) + " " + std::to_string(length) +
                            " " + std::to_string(line.size()) + " " + checksum_text(line)};
  for (std::size_t at = 0; at < line.size(); at += piece_size) {
    effects.push_back(piece_kind + line.substr(at, piece_size));
  }
  return effects;
}

void append_history(RunContext& context, const RunFiles& names, const std::vector<Text>& effects) {
  if (names.history_file_name.empty()) return;
  for (std::size_t at = 0; at < effects.size(); ++at) {
    HistoryNote note;
    if (!read_note(names, effects, at, note)) continue;
    arm(context, Trap::history);
    carry_out(context, names, note);
  }
}

}  // namespace kestrin
