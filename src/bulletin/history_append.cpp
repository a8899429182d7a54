#include "bulletin/history_append.h"

#include <algorithm>

#include "core/panel.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/file_services.h"
#include "files/files.h"
#include "files/record_access.h"
#include "text/checksum.h"
#include "text/error.h"

namespace kestrin {

namespace {

const Text effect_kind = "history";
const Text piece_kind = "history-line ";
// A record holds 126 bytes of text.
constexpr std::size_t piece_size = 100;

// The history by the name HI gives it: the same whether a link or the file
// stands there now, so that a line noted while it could not be written
// stays its line.
Text history_key(const RunFiles& names) {
  return checksum_text(canonical_name(names.history_file_name));
}

// The length before a line when the run could not tell it: the line goes
// at the history's end, unless the history ends with it already.
constexpr long unknown_length = -1;

// One note of a history file.
struct HistoryNote {
  Text history;  // the key of its path
  long length_before = 0;
  Text line;
};

Text length_text(long length) { return length == unknown_length ? "-" : std::to_string(length); }

// The note's effects: "history <key> <length before, or -> <size>
// <checksum>", then the line in pieces.
std::vector<Text> to_text(const HistoryNote& note) {
  std::vector<Text> effects{effect_kind + " " + note.history + " " +
                            length_text(note.length_before) + " " +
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
      (words[2] != "-" && !is_digits(words[2], 18))) {
    return false;
  }
  HistoryNote read{words[1], words[2] == "-" ? unknown_length : std::stol(words[2]), ""};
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

// Where a line of unknown place goes: nowhere when the history ends with
// it already, else at its end.
long place_of_line(FileTable& files, FileId history, const Text& line) {
  const long length = file_length(files, history);
  const long size = static_cast<long>(line.size());
  if (length < size) return length;
  seek_byte(files, history, length - size + 1);
  return read_block(files, history, size) == line ? length - size : length;
}

// A line noted for a history that was not there (length 0) meets one that
// holds other bytes at its start (put back since): it goes at its end.
bool foreign_start(FileTable& files, FileId history, const HistoryNote& note) {
  const long length = file_length(files, history);
  if (note.length_before != 0 || length == 0) return false;
  const long size = std::min(length, static_cast<long>(note.line.size()));
  seek_byte(files, history, 1);
  return read_block(files, history, size) != note.line.substr(0, static_cast<std::size_t>(size));
}

// The line is written at the length the history had before it: over what
// a cut-short append left, or after the end. A history that has grown past
// the line, or shrunk below where it began, is another's doing and is left
// alone. The history is opened for writing only where it is no link.
void carry_out(RunContext& context, const RunFiles& names, HistoryNote note) {
  FileTable& files = context.files;
  const Text& name = names.history_file_name;
  const FileId history = open_binary(files, name);
  if (note.length_before == unknown_length || foreign_start(files, history, note)) {
    note.length_before = place_of_line(files, history, note.line);
  }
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

// The history's end as the run plans it: its length, and whether its last
// byte ends a line. A history that cannot be read now is no failure of
// the run: its length is left unknown.
struct HistoryEnd {
  long length = 0;
  bool ends_line = true;
};

HistoryEnd end_of_history(FileTable& files, const RunFiles& names) {
  // A directory that is not there now (a share not mounted) may be back
  // with the history's lines when the line is written: a length of 0 would
  // write it over them.
  const ResolvedName found = resolve_name(disk_of(files), names.history_file_name);
  if (found.error == err::path_not_found) return {unknown_length, true};
  if (!found.exists) return {};
  FileId history = no_file;
  try {
    history = open_binary_for_reading(files, names.history_file_name);
    HistoryEnd end{file_length(files, history), true};
    if (end.length > 0) {
      seek_byte(files, history, end.length);
      end.ends_line = read_block(files, history, 1) == "\n";
    }
    close(files, history);
    return end;
  } catch (const RunError&) {
    close_all(files);
    return {unknown_length, true};
  }
}

// The end of the lines noted before and not yet written, which the new line
// follows; `end` where there are none.
HistoryEnd after_pending(const RunFiles& names, const std::vector<Text>& pending, HistoryEnd end) {
  for (std::size_t at = 0; at < pending.size(); ++at) {
    HistoryNote note;
    if (!from_text(pending, at, note) || note.history != history_key(names)) continue;
    const bool known = note.length_before != unknown_length && end.length != unknown_length;
    end.length = known ? std::max(end.length, note.length_before +
                                                  static_cast<long>(note.line.size()))
                       : unknown_length;
    end.ends_line = true;
  }
  return end;
}

}  // namespace

std::vector<Text> history_effects(FileTable& files, const RunFiles& names, const Text& line,
                                  const std::vector<Text>& pending) {
  const HistoryEnd end = after_pending(names, pending, end_of_history(files, names));
  // A last line that a cut-short writer left without its line end gets one:
  // the new line never joins it.
  const Text whole = end.ends_line ? line : "\n" + line;
  return to_text(HistoryNote{history_key(names), end.length, whole});
}

std::vector<Text> append_history(RunContext& context, const RunFiles& names,
                                 const std::vector<Text>& effects) {
  if (names.history_file_name.empty()) return {};
  std::vector<Text> left;
  for (std::size_t at = 0; at < effects.size(); ++at) {
    HistoryNote note;
    if (!from_text(effects, at, note) || note.history != history_key(names)) continue;
    // Once a line could not be written, the lines after it wait with it.
    if (left.empty()) {
      arm(context, Trap::history_late);
      if (guarded(context, names, [&] { carry_out(context, names, note); })) continue;
    }
    const std::vector<Text> records = to_text(note);
    left.insert(left.end(), records.begin(), records.end());
  }
  return left;
}

}  // namespace kestrin
