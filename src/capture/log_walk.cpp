#include "capture/log_walk.h"

#include <string_view>

#include "capture/log_reader.h"
#include "capture/session_statistics.h"
#include "common/record_access.h"

namespace kestrin {

namespace {

constexpr long block_size = 90;
// A read needs at least this many bytes left from its position.
constexpr long least_bytes_left = 51;
constexpr int repeats_that_end = 5;
constexpr std::int16_t most_lines_since_qwk = 100;

enum class LineEnd { cr_lf, lf };

// Told by the session start line: the first CR or LF after the marker.
LineEnd line_end_of_log(LogReader& reader, long session_start, long length) {
  for (long q = session_start; q <= length;) {
    const std::string_view bytes = read_log_bytes(reader, q, log_window_size, length);
    if (bytes.empty()) break;
    const size_t at = bytes.find_first_of("\r\n");
    if (at != std::string_view::npos) return bytes[at] == '\n' ? LineEnd::lf : LineEnd::cr_lf;
    q += static_cast<long>(bytes.size());
  }
  return LineEnd::cr_lf;
}

// The block up to and including its first line end byte; empty without one.
Text current_line(const Text& block, LineEnd line_end) {
  const size_t at = block.find(line_end == LineEnd::lf ? '\n' : '\r');
  return at == Text::npos ? Text{} : block.substr(0, at + 1);
}

// e: position of the last byte read. After a full read a CR LF log goes on
// past the LF that follows the CR, an LF log right after its LF; a block
// without a line end moves on by one byte, and a read cut short by the end
// of the log falls back by the bytes it missed.
long next_position(long e, const Text& line, LineEnd line_end) {
  const long length = static_cast<long>(line.size());
  if (line_end == LineEnd::lf && length > 0) return e + length - (block_size - 1);
  return e + length - (block_size - 2);
}

bool is_examined(const Text& line) {
  return !line.empty() && std::string_view("+:=#").find(line[0]) != std::string_view::npos;
}

void count_forward_read(LogScanState& state) {
  ++state.lines_since_qwk;
  if (state.lines_since_qwk > most_lines_since_qwk) state.lines_since_qwk = 0;
}

}  // namespace

WalkEnd walk_session(LogScan& scan, FileId log, long session_start) {
  FileTable& files = scan.context.files;
  LogReader reader{files, log, {}, 1, 0};
  const LineEnd line_end = line_end_of_log(reader, session_start, file_length(files, log));
  long p = session_start;
  long last_read_end = 0;
  Text previous_block;
  int repeat_count = 0;
  for (;;) {
    const long length = file_length(files, log);
    if (length - p + 1 < least_bytes_left) return WalkEnd::keeping_minutes;
    Text block(read_log_bytes(reader, p, block_size, length));
    const long e = p + static_cast<long>(block.size()) - 1;
    if (e <= last_read_end) return WalkEnd::resetting_minutes;
    last_read_end = e;
    count_forward_read(scan.state);
    block.resize(block_size, '\0');
    if (block == previous_block) ++repeat_count;
    previous_block = block;
    if (repeat_count >= repeats_that_end) return WalkEnd::keeping_minutes;
    const Text line = current_line(block, line_end);
    p = next_position(e, line, line_end);
    if (!is_examined(line)) continue;
    switch (examine_log_line(scan, line)) {
      case LineAnswer::next_line:
        break;
      case LineAnswer::end_resetting_minutes:
        return WalkEnd::resetting_minutes;
      case LineAnswer::end_keeping_minutes:
        return WalkEnd::keeping_minutes;
    }
  }
}

}  // namespace kestrin
