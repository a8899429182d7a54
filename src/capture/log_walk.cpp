#include "capture/log_walk.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "capture/log_reader.h"
#include "capture/session_statistics.h"
#include "files/record_access.h"

namespace kestrin {

namespace {

constexpr long block_size = 90;
// A read needs at least this many bytes left from its position, unless they
// hold a whole line.
constexpr long least_bytes_left = 51;
constexpr int repeats_that_end = 5;
constexpr std::int16_t most_lines_since_qwk = 100;

enum class LineEnd { cr_lf, lf };

// How far the walk may read: to the log's end, or for a session that
// another follows, up to where the next one starts. Maximus only appends
// to its log, so a question about positions up to the length taken last is
// answered alike by any length taken later: the length is taken again only
// for one that reaches past it.
struct WalkLength {
  LogScan& scan;
  FileId log;
  long taken = 0;  // as last taken, not yet cut to the window
};

long window_cut(const WalkLength& w, long length) {
  return w.scan.window_end > 0 ? std::min(length, w.scan.window_end - 1) : length;
}

long take_length(WalkLength& w) {
  w.taken = file_length(w.scan.context.files, w.log);
  return window_cut(w, w.taken);
}

// A length that tells of the positions up to `last` what the log's length
// now would. One the next session cuts short stays cut where it is.
long length_up_to(WalkLength& w, long last) {
  const long known = window_cut(w, w.taken);
  return last <= known || known < w.taken ? known : take_length(w);
}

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

char line_end_byte(LineEnd line_end) { return line_end == LineEnd::lf ? '\n' : '\r'; }

// The furthest position a forward read at p asks the length about: the
// byte after its block, or where a read grown to the text limit ends when
// the bytes the reader holds do not show a line end within the block.
long furthest_asked(const LogReader& reader, long p, LineEnd line_end) {
  const long grown = p + max_text_length - 1;
  if (log_bytes_held(reader, p) < block_size) return grown;
  const std::string_view block = std::string_view(reader.window)
                                     .substr(static_cast<size_t>(p - reader.window_start),
                                             static_cast<size_t>(block_size));
  return block.find(line_end_byte(line_end)) != std::string_view::npos ? p + block_size : grown;
}

// One forward read: its bytes, the position of the last of them, the
// current line cut from them, and where the next read starts.
struct ForwardRead {
  Text block;
  long last = 0;
  Text line;  // up to and including its line end byte; empty without one
  long next = 0;
  bool whole_line_at_end = false;  // a whole line in a read the log's end cut short
};

// e: position of the last byte read. After a full read a CR LF log goes on
// past the LF that follows the CR, an LF log right after its LF; a block
// without a line end moves on by one byte, and a read cut short by the end
// of the log falls back by the bytes it missed.
long next_position(long e, const Text& line, LineEnd line_end) {
  const long length = static_cast<long>(line.size());
  if (line_end == LineEnd::lf && length > 0) return e + length - (block_size - 1);
  return e + length - (block_size - 2);
}

// The 90 bytes at p, zero bytes where the log ends first.
ForwardRead block_read(LogReader& reader, long p, long length, LineEnd line_end) {
  ForwardRead read;
  read.block = Text(read_log_bytes(reader, p, block_size, length));
  read.last = p + static_cast<long>(read.block.size()) - 1;
  read.block.resize(block_size, '\0');
  const size_t at = read.block.find(line_end_byte(line_end));
  if (at != Text::npos) read.line = read.block.substr(0, at + 1);
  read.next = next_position(read.last, read.line, line_end);
  // In the log's last bytes each whole line is read in turn: the lines of
  // a session that the log ends with (its End line above all) are read to
  // the last.
  if (read.last < p + block_size - 1 && !read.line.empty()) {
    read.next = p + static_cast<long>(read.line.size()) + (line_end == LineEnd::lf ? 0 : 1);
    read.whole_line_at_end = true;
  }
  return read;
}

// The read at p grown to hold the line end of a line longer than a block
// (a 35-character name makes a sign-off line of over 90 bytes), up to the
// text limit; empty when the line end is not within it.
ForwardRead grown_read(LogReader& reader, long p, long length, LineEnd line_end) {
  ForwardRead read;
  // The reader most often holds the line end already: no read of the file.
  const char end_byte = line_end_byte(line_end);
  std::string_view bytes = read_log_bytes(
      reader, p, std::clamp(log_bytes_held(reader, p), block_size, max_text_length), length);
  size_t at = bytes.find(end_byte);
  if (at == std::string_view::npos) {
    bytes = read_log_bytes(reader, p, max_text_length, length);
    at = bytes.find(end_byte);
  }
  if (at == std::string_view::npos) return read;
  read.block = Text(bytes.substr(0, at + 1));
  read.line = read.block;
  read.last = p + static_cast<long>(at);
  // Where it would be after a line that fitted the block.
  read.next = read.last + (line_end == LineEnd::lf ? 1 : 2);
  return read;
}

// A line longer than the text limit is passed over a byte at a time until
// its line end falls inside a block, as a block without a line end always
// was; it is not grown again on the way.
ForwardRead forward_read(LogReader& reader, long p, long length, LineEnd line_end,
                         bool& passing_over) {
  ForwardRead read = block_read(reader, p, length, line_end);
  if (!read.line.empty()) {
    passing_over = false;
    return read;
  }
  const bool log_goes_on = read.last == p + block_size - 1 && read.last < length;
  if (!log_goes_on || passing_over) return read;
  ForwardRead grown = grown_read(reader, p, length, line_end);
  if (grown.line.empty()) {
    passing_over = true;
    return read;
  }
  return grown;
}

// A whole line as Maximus writes it: a flag, the day, the month and the
// time in their columns, and its line end. A node may write several equal
// lines in one second; only bytes that form no such line are taken for
// what a crash left behind.
bool is_log_line(const Text& line, LineEnd line_end) {
  constexpr std::string_view shape = "f dd Mon hh:mm:ss ";
  if (line.size() <= shape.size() || line.back() != line_end_byte(line_end)) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    const char want = shape[i];
    const bool fits = want == ' '   ? c == ' '
                      : want == ':' ? c == ':'
                      : want == 'd' || want == 'h' || want == 'm' || want == 's'
                          ? c >= '0' && c <= '9'
                          : c > ' ' && c < 127;
    if (!fits) return false;
  }
  return std::none_of(line.begin(), line.end() - 1,
                      [](char c) { return static_cast<unsigned char>(c) < ' '; });
}

// Whether the bytes from p to the log's end hold a line end. A whole line
// in the log's last bytes is read: a session's End line is short, and a
// log that ends with a session ends with it.
bool holds_line_end(LogReader& reader, long p, long length, LineEnd line_end) {
  return read_log_bytes(reader, p, least_bytes_left, length).find(line_end_byte(line_end)) !=
         std::string_view::npos;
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
  WalkLength length_of_walk{scan, log};
  const LineEnd line_end = line_end_of_log(reader, session_start, take_length(length_of_walk));
  long p = session_start;
  long last_read_end = 0;
  long last_start = 0;
  Text previous_block;
  int repeat_count = 0;
  bool passing_over = false;
  for (;;) {
    const long length = length_up_to(length_of_walk, furthest_asked(reader, p, line_end));
    if (length - p + 1 < least_bytes_left && !holds_line_end(reader, p, length, line_end)) {
      return WalkEnd::keeping_minutes;
    }
    ForwardRead read = forward_read(reader, p, length, line_end, passing_over);
    if (read.last <= last_read_end && !(read.whole_line_at_end && p > last_start)) {
      return WalkEnd::resetting_minutes;
    }
    last_start = p;
    last_read_end = read.last;
    count_forward_read(scan.state);
    if (read.block == previous_block && !is_log_line(read.line, line_end)) ++repeat_count;
    previous_block = std::move(read.block);
    if (repeat_count >= repeats_that_end) return WalkEnd::keeping_minutes;
    p = read.next;
    const Text& line = read.line;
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
