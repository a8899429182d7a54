#include "core/listing_memory.h"

#include <algorithm>

#include "files/record_access.h"
#include "text/error.h"

namespace kestrin {

namespace {

const Text header_word = "KESTRIN-LISTED";
const Text layout_version = "1";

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
  const Text text = s.log + " " + std::to_string(s.position) + " " + s.line;
  return s.task < 0 ? text : text + " " + std::to_string(s.task);
}

bool is_number(const Text& t, size_t most_digits) {
  return !t.empty() && t.size() <= most_digits &&
         std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// false for a text that is no session record. Its fourth word, the task,
// is missing in the records of older versions.
bool parse_session(const Text& text, SessionMark& session) {
  const std::vector<Text> words = words_of(text);
  if (words.size() != 3 && words.size() != 4) return false;
  if (!is_checksum(words[0]) || !is_checksum(words[2]) || !is_number(words[1], 18)) return false;
  if (words.size() == 4 && !is_number(words[3], 3)) return false;
  session = {words[0], std::stol(words[1]), words[2], words.size() == 4 ? std::stoi(words[3]) : -1};
  return session.position > 0;
}

// The same log, and the same node of it (a mark without a task stands for
// whichever node).
bool same_log_and_task(const SessionMark& a, const SessionMark& b) {
  return a.log == b.log && (a.task < 0 || b.task < 0 || a.task == b.task);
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
      if (parse_session(read_record_text(files, data), session)) {
        memory.sessions.push_back(session);
      }
    }
    return memory;
  } catch (const RunError& error) {
    if (error.number != err::bad_record_length) throw;
    return {};
  }
}

bool listed_already(const ListingMemory& memory, const SessionMark& session) {
  return std::any_of(memory.sessions.begin(), memory.sessions.end(), [&](const SessionMark& s) {
    return s.log == session.log && s.position == session.position && s.line == session.line;
  });
}

void remember_listed(ListingMemory& memory, const SessionMark& session) {
  std::vector<SessionMark>& sessions = memory.sessions;
  sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                [&](const SessionMark& s) { return same_log_and_task(s, session); }),
                 sessions.end());
  sessions.insert(sessions.begin(), session);
  if (sessions.size() > most_remembered_logs) sessions.resize(most_remembered_logs);
}

}  // namespace kestrin
