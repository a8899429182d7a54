#include "capture/log_search.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "files/record_access.h"

namespace kestrin {

namespace {

constexpr long search_block_size = max_text_length;  // the most one read takes
constexpr std::string_view marker{" MAX  Begin, "};
// Consecutive blocks share one byte less than a marker.
constexpr long shared_bytes = static_cast<long>(marker.size()) - 1;

// Offset of the last marker in the bytes, npos when there is none. The
// search runs on the marker's "B", a byte that log lines seldom hold, so
// that memchr passes over most of the log at memory speed.
size_t last_marker_in(std::string_view bytes) {
  constexpr size_t anchor = 6;
  if (bytes.size() < marker.size()) return std::string_view::npos;
  const char* const first = bytes.data();
  const char* const stop = first + bytes.size() - (marker.size() - 1 - anchor);
  size_t last = std::string_view::npos;
  for (const char* at = first + anchor; at < stop; ++at) {
    at = static_cast<const char*>(std::memchr(at, marker[anchor], static_cast<size_t>(stop - at)));
    if (at == nullptr) break;
    if (std::memcmp(at - anchor, marker.data(), marker.size()) == 0) {
      last = static_cast<size_t>(at - anchor - first);
    }
  }
  return last;
}

}  // namespace

std::vector<long> session_starts_between(FileTable& files, FileId log, long from, long to) {
  std::vector<long> starts;
  for (long start = std::max(1L, from); start < to;) {
    const long end = std::min(to - 1 + shared_bytes, start + search_block_size - 1);
    seek_byte(files, log, start);
    const Text block = read_block(files, log, end - start + 1);
    const long got = byte_position(files, log) - (start - 1);
    const std::string_view bytes = std::string_view(block).substr(0, static_cast<size_t>(got));
    for (size_t at = bytes.find(marker); at != std::string_view::npos;
         at = bytes.find(marker, at + 1)) {
      const long position = start + static_cast<long>(at);
      if (position >= to) break;
      if (starts.empty() || starts.back() != position) starts.push_back(position);
    }
    if (got < end - start + 1) break;  // the log ends here
    start = end - shared_bytes + 1;
  }
  return starts;
}

int task_at(FileTable& files, FileId log, long session_start) {
  // The marker and "v3.03 (task=255)" after it, with room for a longer version.
  constexpr long start_line_bytes = 64;
  seek_byte(files, log, session_start);
  const Text bytes = read_block(files, log, start_line_bytes);
  const long got = byte_position(files, log) - (session_start - 1);
  return task_of_session_start(std::string_view(bytes).substr(0, static_cast<size_t>(got)));
}

long find_last_session_start(FileTable& files, FileId log, long length, int task) {
  long end = length;  // last position of the next block
  for (;;) {
    const long start = std::max(1L, end - search_block_size + 1);
    seek_byte(files, log, start);
    const Text block = read_block(files, log, end - start + 1);
    const long got = byte_position(files, log) - (start - 1);
    std::string_view bytes = std::string_view(block).substr(0, static_cast<size_t>(got));
    // The markers of the block from its last one back, until one names the task.
    for (size_t at = last_marker_in(bytes); at != std::string_view::npos;
         at = last_marker_in(bytes)) {
      const long position = start + static_cast<long>(at);
      if (task == any_task || task_at(files, log, position) == task) return position;
      bytes = bytes.substr(0, at + marker.size() - 1);
    }
    if (start == 1) return 0;
    end = start + shared_bytes - 1;
  }
}

}  // namespace kestrin
