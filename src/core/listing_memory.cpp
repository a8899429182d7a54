/*
 * Turns the listing memory into data file records and back, and keeps its list of sessions up to
 * date. The header carries the counts of effects and sessions, which tell the reader how many
 * records follow, so writer and reader must keep the same order: header, effects, sessions. A
 * header that does not fit gives an empty memory.
 */
#include "core/listing_memory.h"

#include <algorithm>

#include "common/error.h"
#include "common/record_access.h"

namespace kestrin {

namespace {

const Text header_word = "KESTRIN-LISTED";
const Text layout_version = "1";

// At most four digits, so the std::stoi calls in read_listing cannot overflow.
bool is_count(const Text& t) {
  return !t.empty() && t.size() <= 4 && std::all_of(t.begin(), t.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

bool is_checksum(const Text& t) {
  return t.size() == 16 && std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

Text session_text(const SessionMark& s) {
  return s.log + " " + std::to_string(s.position) + " " + s.line;
}

// false for a text that is no session record.
bool parse_session(const Text& text, SessionMark& session) {
  const std::vector<Text> words = words_of(text);
  if (words.size() != 3 || !is_checksum(words[0]) || !is_checksum(words[2])) return false;
  const Text& position = words[1];
  if (position.empty() || position.size() > 18 ||
      !std::all_of(position.begin(), position.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  session = {words[0], std::stol(position), words[2]};
  // Positions count from 1, so 0 is refused, though session has been filled in by then.
  return session.position > 0;
}

}  // namespace

std::vector<Text> listing_records(const ListingMemory& memory) {
  std::vector<Text> records{header_word + " " + layout_version + " " +
                            std::to_string(memory.effects.size()) + " " +
                            std::to_string(memory.sessions.size())};
  records.insert(records.end(), memory.effects.begin(), memory.effects.end());
  for (const SessionMark& session : memory.sessions) records.push_back(session_text(session));
  return records;
}

bool holds_listing(const std::string& bytes) {
  const size_t offset = 10 * static_cast<size_t>(standard_record_length);
  if (bytes.size() < offset + 2) return false;
  // The length prefix is low byte first: 0x2C 0x01 gives 44 + 256 = 300. The casts keep bytes
  // above 127 from turning negative where char is signed.
  const size_t length = static_cast<unsigned char>(bytes[offset]) +
                        256 * static_cast<unsigned char>(bytes[offset + 1]);
  const std::vector<Text> header = words_of(bytes.substr(offset + 2, length));
  return !header.empty() && header[0] == header_word;
}

ListingMemory read_listing(FileTable& files, FileId data) {
  try {
    const std::vector<Text> header = words_of(read_record_text(files, data));
    if (header.size() != 4 || header[0] != header_word || header[1] != layout_version ||
        !is_count(header[2]) || !is_count(header[3])) {
      return {};
    }
    ListingMemory memory;
    for (int n = std::stoi(header[2]); n > 0; --n) {
      memory.effects.push_back(read_record_text(files, data));
    }
    for (int n = std::stoi(header[3]); n > 0; --n) {
      SessionMark session;
      // A malformed session record is dropped alone; it has been read all the same, so the next
      // read starts at the next record.
      if (parse_session(read_record_text(files, data), session)) {
        memory.sessions.push_back(session);
      }
    }
    return memory;
  } catch (const RunError& error) {
    // A wrong record length also discards what was read before it; other errors go on to the
    // caller.
    if (error.number != err::bad_record_length) throw;
    return {};
  }
}

bool listed_already(const ListingMemory& memory, const SessionMark& session) {
  return std::find(memory.sessions.begin(), memory.sessions.end(), session) !=
         memory.sessions.end();
}

void remember_listed(ListingMemory& memory, const SessionMark& session) {
  std::vector<SessionMark>& sessions = memory.sessions;
  // Dropping the log's older mark first keeps one per log, and inserting at the front makes the
  // resize cut the log listed longest ago.
  sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                [&](const SessionMark& s) { return s.log == session.log; }),
                 sessions.end());
  sessions.insert(sessions.begin(), session);
  if (sessions.size() > most_remembered_logs) sessions.resize(most_remembered_logs);
}

}  // namespace kestrin
