/*
 * Turns the listing memory into data file records and back, and answers which sessions were
 * examined before. The records are a header with two counts, then the effects as they stand, then
 * one line per session. Sessions are kept newest first: remember_listed puts each new mark in
 * front, the records keep that order, and last_examined relies on it by taking the first match.
 */
#include "core/listing_memory.h"

#include <algorithm>

#include "files/record_access.h"
#include "text/checksum.h"
#include "text/error.h"

namespace kestrin {

namespace {

const Text header_word = "KESTRIN-LISTED";
const Text layout_version = "1";

Text header_text(std::size_t effects, std::size_t sessions) {
  return header_word + " " + layout_version + " " + std::to_string(effects) + " " +
         std::to_string(sessions);
}

// The counts of a header as header_text writes it; false for any other text.
bool read_header(const Text& text, int& effects, int& sessions) {
  // Making the header again from the two counts and comparing refuses what the digit tests let
  // through: another first word, another layout version, leading zeros. The counts may already be
  // set when false is returned, so a caller must not use them then.
  const std::vector<Text> words = words_of(text);
  if (words.size() != 4 || !is_digits(words[2], 4) || !is_digits(words[3], 4)) return false;
  effects = std::stoi(words[2]);
  sessions = std::stoi(words[3]);
  return header_text(effects, sessions) == text;
}

// A fifth word "-" marks a session that was examined and listed nobody.
const Text unlisted_word = "-";

Text to_text(const SessionMark& s) {
  const Text text = s.log + " " + std::to_string(s.position) + " " + s.line;
  if (s.task < 0) return text;
  return text + " " + std::to_string(s.task) + (s.listed ? "" : " " + unlisted_word);
}

// The session of a record as to_text writes it; false for any other text.
// Its fourth word, the task, is missing in the records of older versions.
bool from_text(const Text& text, SessionMark& session) {
  const std::vector<Text> words = words_of(text);
  if (words.size() < 3 || words.size() > 5) return false;
  if (!is_checksum_text(words[0]) || !is_checksum_text(words[2]) || !is_digits(words[1], 18)) {
    return false;
  }
  if (words.size() >= 4 && !is_digits(words[3], 3)) return false;
  if (words.size() == 5 && words[4] != unlisted_word) return false;
  // The digit tests above must precede these conversions, which throw on a word that is no number.
  // Three words give task -1, and only a fifth word makes listed false. The session passed in is
  // changed only once the text has proved to be exactly what to_text writes.
  const SessionMark read{words[0], std::stol(words[1]), words[2],
                         words.size() >= 4 ? std::stoi(words[3]) : -1, words.size() != 5};
  if (read.position <= 0 || read.task > most_task || to_text(read) != text) return false;
  session = read;
  return true;
}

// The same log, and the same node of it (a mark without a task stands for
// whichever node).
bool same_log_and_task(const SessionMark& a, const SessionMark& b) {
  // A mark without a task matches tasks 1 and 2 alike, though these do not match each other.
  return a.log == b.log && (a.task < 0 || b.task < 0 || a.task == b.task);
}

}  // namespace

std::vector<Text> listing_records(const ListingMemory& memory) {
  std::vector<Text> records{header_text(memory.effects.size(), memory.sessions.size())};
  records.insert(records.end(), memory.effects.begin(), memory.effects.end());
  for (const SessionMark& session : memory.sessions) records.push_back(to_text(session));
  return records;
}

bool holds_listing(const std::string& bytes) {
  // The listing's header is the eleventh record, so ten records of 128 bytes put it at byte 1280.
  // Its length comes low byte first: 20 and 0 for "KESTRIN-LISTED 1 0 0". Only the first word is
  // compared, so a header of another layout version counts too.
  const size_t offset = 10 * static_cast<size_t>(standard_record_length);
  if (bytes.size() < offset + 2) return false;
  const size_t length = static_cast<unsigned char>(bytes[offset]) +
                        256 * static_cast<unsigned char>(bytes[offset + 1]);
  const std::vector<Text> header = words_of(bytes.substr(offset + 2, length));
  return !header.empty() && header[0] == header_word;
}

ListingMemory read_listing(FileTable& files, FileId data) {
  try {
    int effects = 0, sessions = 0;
    // The caller must have read the ten records before this one, as reading goes on from there.
    if (!read_header(read_record_text(files, data), effects, sessions)) return {};
    ListingMemory memory;
    for (int n = effects; n > 0; --n) memory.effects.push_back(read_record_text(files, data));
    for (int n = sessions; n > 0; --n) {
      SessionMark session;
      // A session record that does not parse is dropped but still read, so the count stays in step
      // with the records.
      if (from_text(read_record_text(files, data), session)) {
        memory.sessions.push_back(session);
      }
    }
    return memory;
  } catch (const RunError& error) {
    // A bad record length gives up the whole memory, including what was read so far; other errors
    // go on to the caller.
    if (error.number != err::bad_record_length) throw;
    return {};
  }
}

const SessionMark* examined_mark(const ListingMemory& memory, const SessionMark& session) {
  for (const SessionMark& s : memory.sessions) {
    // Task and listed are not compared, so a session that listed nobody is found as well. The
    // pointer leads into memory.sessions and does not outlast a change to it.
    if (s.log == session.log && s.position == session.position && s.line == session.line) return &s;
  }
  return nullptr;
}

bool listed_already(const ListingMemory& memory, const SessionMark& session) {
  return examined_mark(memory, session) != nullptr;
}

const SessionMark* last_examined(const ListingMemory& memory, const Text& log, int task) {
  // Only log and task count in the comparison; position 0 and the empty line are fillers.
  const SessionMark wanted{log, 0, {}, task};
  for (const SessionMark& session : memory.sessions) {
    if (same_log_and_task(session, wanted)) return &session;
  }
  return nullptr;
}

void remember_listed(ListingMemory& memory, const SessionMark& session) {
  std::vector<SessionMark>& sessions = memory.sessions;
  // A new mark for task 2 replaces those of task 2 and those without a task, and leaves task 1;
  // one without a task replaces every mark of its log. The session passed in must not be an
  // element of this memory, since erasing moves the elements before it is inserted.
  sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                [&](const SessionMark& s) { return same_log_and_task(s, session); }),
                 sessions.end());
  sessions.insert(sessions.begin(), session);
  // The newest stands in front, so the cut takes the oldest marks.
  if (sessions.size() > most_remembered_logs) sessions.resize(most_remembered_logs);
}

}  // namespace kestrin
