#include "bulletin/history_append.h"

#include <algorithm>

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

// One note of a history file.
struct HistoryNote {
  Text history;  // the key of its path
  long length_before = 0;
  Text line;
};

// The note's effects: "history <key> <length before> <size> <checksum>",
// then the line in pieces.
std::vector<Text> to_text(const HistoryNote& note) {
  std::vector<Text> effects{effect_kind + " " + note.history + " " +
                            std::to_string(note.length_before) + " " +
                            std::to_string(note.line.size()) + " " + checksum_text(note.line)};
  for (std::size_t at = 0; at < note.line.size(); at += piece_size) {
    effects.push_back(piece_kind + note.line.substr(at, piece_size));
  }
  return effects;
}

// The note whose first effect is at `at`, as to_text writes it; false for
// any other effects there.
bool from_text(const std::vector<Text>& effects, std::size_t at, HistoryNote& note) {
  const std::vector<Text> words = words_of(effects[at]);
  if (words.size() != 5 || words[0] != effect_kind || !is_checksum_text(words[1]) ||
      !is_digits(words[2], 18)) {
    return false;
  }
  HistoryNote read{words[1], std::stol(words[2]), ""};
  std::size_t end = at + 1;
  for (; end < effects.size() && effects[end].rfind(piece_kind, 0) == 0; ++end) {
    read.line += effects[end].substr(piece_kind.size());
  }
  const std::vector<Text> written = to_text(read);
  const auto first = effects.begin() + static_cast<std::ptrdiff_t>(at);
  const auto last = effects.begin() + static_cast<std::ptrdiff_t>(end);
  if (!std::equal(written.begin(), written.end(), first, last)) return false;
  note = read;
  return true;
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
  return to_text(HistoryNote{history_key(names), length, line});
}

void append_history(RunContext& context, const RunFiles& names, const std::vector<Text>& effects) {
  if (names.history_file_name.empty()) return;
  for (std::size_t at = 0; at < effects.size(); ++at) {
    HistoryNote note;
    if (!from_text(effects, at, note) || note.history != history_key(names)) continue;
    arm(context, Trap::history);
    carry_out(context, names, note);
  }
}

}  // namespace kestrin
