#include "files/text_input.h"

#include <unistd.h>

#include <bit>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "files/open_file.h"
#include "text/error.h"

namespace kestrin {

namespace {

constexpr int end_of_file = -1;
constexpr unsigned char end_of_file_marker = 26;
constexpr unsigned char carriage_return = 13;
constexpr unsigned char line_feed = 10;

off_t offset_of(const TextInput& in) { return in.buffer_offset + static_cast<off_t>(in.pos); }

void move_to(TextInput& in, off_t offset) {
  if (offset >= in.buffer_offset && offset <= in.buffer_offset + static_cast<off_t>(in.len)) {
    in.pos = static_cast<std::size_t>(offset - in.buffer_offset);
    return;
  }
  in.buffer_offset = offset;
  in.pos = in.len = 0;
  in.drained = false;
}

// The next window of the file; 0 or the errno of the refusal.
int refill(OpenFile& file) {
  TextInput& in = file.input;
  const off_t offset = offset_of(in);
  std::size_t got = 0;
  const int e = read_file_at(file, in.buffer.data(), in.buffer.size(), offset, got);
  if (e != 0) return e;
  in.buffer_offset = offset;
  in.pos = 0;
  in.len = got;
  // A regular file gives fewer bytes than asked only at its end.
  in.drained = in.len < in.buffer.size();
  return 0;
}

int byte_at_pos(const TextInput& in) {
  const auto b = static_cast<unsigned char>(in.buffer[in.pos]);
  return b == end_of_file_marker ? end_of_file : b;
}

int peek_past_window(OpenFile& file, int& byte) {
  TextInput& in = file.input;
  if (!in.drained) {
    const int e = refill(file);
    if (e != 0) return e;
  }
  byte = in.pos == in.len ? end_of_file : byte_at_pos(in);
  return 0;
}

// The next byte without taking it; end_of_file when none is left or the
// next is the end-of-file marker, which is never read past. (Inline: it is
// asked about every line.)
inline int peek(OpenFile& file, int& byte) {
  if (file.input.pos == file.input.len) return peek_past_window(file, byte);
  byte = byte_at_pos(file.input);
  return 0;
}

std::string reading_line(const OpenFile& file) {
  return "read line " + std::to_string(file.input.lines_read + 1) + " of " + file.path;
}

// What read_line found at the end of the file.
std::string end_reached(const OpenFile& file) {
  const long lines = file.input.lines_read;
  if (lines == 0) return "the file is empty";
  return "the file ends after line " + std::to_string(lines);
}

// The first byte of [p, end) below 32, or end: every byte that ends a line
// or the file, or is dropped, is one. Sixteen bytes at a time, compared at
// once as one vector (SSE2 on x86-64, NEON on ARM), where a bulletin of
// many entries spends most of its reading; the bytes of a vector below 32
// are all ones in the answer, and on a little-endian machine the lowest bit
// set of its two halves tells where the first of them is.
const char* next_control_byte(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    for (; end - p >= 16; p += 16) {
      Bytes bytes;
      std::memcpy(&bytes, p, sizeof bytes);
      const auto below = bytes < 32;
      std::uint64_t half[2];
      std::memcpy(half, &below, sizeof half);
      if (half[0] != 0) return p + std::countr_zero(half[0]) / 8;
      if (half[1] != 0) return p + 8 + std::countr_zero(half[1]) / 8;
    }
  }
  while (p < end && static_cast<unsigned char>(*p) >= 32) ++p;
  return p;
}

// Where a line's bytes go: onto the end of a text, or nowhere when the line
// is only passed over. Counts them for the text limit either way.
struct LineSink {
  Text* text = nullptr;
  long length = 0;

  // false when the bytes would make the line longer than a text.
  bool take(const char* bytes, std::size_t n) {
    if (static_cast<std::size_t>(max_text_length - length) < n) return false;
    if (text != nullptr) text->append(bytes, n);
    length += static_cast<long>(n);
    return true;
  }
};

// A UTF-8 template, byte by byte through the decoder; 0 at the line's end.
int take_decoded_bytes(OpenFile& file, LineSink& sink) {
  TextInput& in = file.input;
  int byte = 0;
  for (;;) {
    const int e = peek(file, byte);
    if (e != 0) return e;
    if (byte == end_of_file) return 0;
    if (byte == line_feed || byte == carriage_return) return 0;
    ++in.pos;
    if (byte == 0) continue;
    byte = take_utf8_byte(in.decoder, static_cast<unsigned char>(byte));
    if (byte < 0) continue;
    const char c = static_cast<char>(byte);
    if (!sink.take(&c, 1)) return -1;
  }
}

// Any other file, a run of plain bytes at a time; 0 at the line's end.
int take_plain_bytes(OpenFile& file, LineSink& sink) {
  TextInput& in = file.input;
  for (;;) {
    if (in.pos == in.len && !in.drained) {
      const int e = refill(file);
      if (e != 0) return e;
    }
    if (in.pos == in.len) return 0;
    const char* from = in.buffer.data() + in.pos;
    const char* stop = next_control_byte(from, in.buffer.data() + in.len);
    if (!sink.take(from, static_cast<std::size_t>(stop - from))) return -1;
    in.pos += static_cast<std::size_t>(stop - from);
    if (in.pos == in.len) continue;
    const auto byte = static_cast<unsigned char>(*stop);
    if (byte == line_feed || byte == carriage_return || byte == end_of_file_marker) return 0;
    ++in.pos;
    // Bytes 0 are dropped; any other control byte is part of the line.
    if (byte != 0 && !sink.take(stop, 1)) return -1;
  }
}

// The line's bytes up to the CR, LF or CR LF that ends it; 0 or the errno of
// a refused read, -1 for a line over the text limit. A failure leaves the
// file where the line began and the sink's text as it was.
int take_line(OpenFile& file, LineSink& sink) {
  TextInput& in = file.input;
  const off_t start = offset_of(in);
  const std::size_t kept = sink.text != nullptr ? sink.text->size() : 0;
  in.decoder = {};  // a line begins with a character
  int e = in.from_utf8 ? take_decoded_bytes(file, sink) : take_plain_bytes(file, sink);
  int byte = 0;
  if (e == 0) e = peek(file, byte);
  // An LF that no CR precedes ends the line: the files of a Linux editor.
  if (e == 0 && byte == line_feed) ++in.pos;
  if (e == 0 && byte == carriage_return) {
    ++in.pos;
    e = peek(file, byte);
    if (e == 0 && byte == line_feed) ++in.pos;
  }
  if (e != 0) {
    move_to(in, start);
    if (sink.text != nullptr) sink.text->resize(kept);
  }
  return e;
}

// Surveys the file from its start, window by window; a file that fits the
// first window keeps it for the reading. 0 or the errno of a refusal.
int survey_file(OpenFile& file, Utf8Survey& survey) {
  TextInput& in = file.input;
  for (;;) {
    const int e = refill(file);
    if (e != 0) return e;
    survey_utf8(survey, std::string_view(in.buffer.data(), in.len));
    const bool whole = in.len < in.buffer.size();
    if (whole || !survey.valid || survey.ended) break;
    in.pos = in.len;
  }
  move_to(in, 0);
  return 0;
}

}  // namespace

FileId open_template_input(FileTable& files, const Text& name) {
  const FileId f = open_text_input(files, name);
  OpenFile& file = open_file_of(files, f);
  Utf8Survey survey;
  const int e = survey_file(file, survey);
  if (e != 0) {
    const std::string path = file.path;
    close(files, f);
    fail_with_errno(e, "read " + path, path);
  }
  TextInput& in = file.input;
  in.from_utf8 = is_utf8(survey);
  if (!in.from_utf8) return f;
  in.lacking_line = survey.lacking_line;
  in.lacking = survey.lacking;
  if (survey.byte_order_mark) in.first_line = 3;
  move_to(in, in.first_line);
  return f;
}

TemplateCoding coding_of(FileTable& files, FileId f) {
  const TextInput& in = transfer_file(files, f, FileKind::text_input).input;
  return {in.from_utf8, in.lacking_line, in.lacking};
}

namespace {

[[noreturn]] void fail_to_read_line(int e, const OpenFile& file) {
  fail_with_errno(e, reading_line(file), file.path);
}

// Text input: no byte left, or the next is 26.
inline bool input_at_end(OpenFile& file) {
  int byte = 0;
  const int e = peek(file, byte);
  if (e != 0) fail_to_read_line(e, file);
  return byte == end_of_file;
}

void take_next_line(FileTable& files, OpenFile& file, LineSink& sink) {
  ask_fault(files, FileOp::read, file.path, [&] { return reading_line(file); });
  if (input_at_end(file)) {
    fail_because(err::input_past_end, reading_line(file), end_reached(file), file.path);
  }
  const int refusal = take_line(file, sink);
  if (refusal < 0) {
    fail_because(err::illegal_function_call, reading_line(file),
                 "the line is longer than " + std::to_string(max_text_length) + " bytes", file.path);
  }
  if (refusal != 0) fail_with_errno(refusal, reading_line(file), file.path);
  ++file.input.lines_read;
}

}  // namespace

OpenFile& line_source(FileTable& files, FileId f) {
  OpenFile& file = open_file_of(files, f);
  if (file.kind == FileKind::text_output) {
    fail_because(err::input_past_end, "read " + file.path, "the file is open for writing", file.path);
  }
  if (file.kind != FileKind::text_input) {
    fail_because(err::bad_file_mode, "read " + file.path, "the file is not open as text", file.path);
  }
  return file;
}

void take_next_line(FileTable& files, OpenFile& file, Text* into) {
  LineSink sink{into};
  take_next_line(files, file, sink);
}

Text read_line(FileTable& files, FileId f) {
  Text line;
  append_line(files, f, line);
  return line;
}

void append_line(FileTable& files, FileId f, Text& text) {
  take_next_line(files, line_source(files, f), &text);
}

void skip_line(FileTable& files, FileId f) {
  take_next_line(files, line_source(files, f), nullptr);
}

double count_lines(FileTable& files, FileId f) {
  if (at_end(files, f)) return 0;
  OpenFile& file = line_source(files, f);
  double lines = 0;
  do {
    const long run = takes_lines_in_runs(files) ? take_plain_lines(file, nullptr, LONG_MAX) : 0;
    if (run > 0) {
      lines += static_cast<double>(run);
      continue;
    }
    take_next_line(files, file, nullptr);
    ++lines;
  } while (!input_at_end(file));
  return lines;
}

bool takes_lines_in_runs(const FileTable& files) { return !files.fault && !files.room; }

// One scan for the line ends: a bulletin of many entries is read as such
// runs, a window at a time, and not a line at a time.
long take_plain_lines(OpenFile& file, Text* into, long most) {
  TextInput& in = file.input;
  if (in.from_utf8 || most <= 0) return 0;
  // A refusal is left to the reading of the next line, which reports it.
  if (in.pos == in.len && (in.drained || refill(file) != 0)) return 0;
  const char* const begin = in.buffer.data() + in.pos;
  const char* const end = in.buffer.data() + in.len;
  const char* p = begin;
  long lines = 0;
  while (lines < most) {
    const char* stop = next_control_byte(p, end);
    if (end - stop < 2 || stop[0] != '\r' || stop[1] != '\n' || stop - p > max_text_length) break;
    p = stop + 2;
    ++lines;
  }
  if (into != nullptr) into->append(begin, static_cast<std::size_t>(p - begin));
  in.pos += static_cast<std::size_t>(p - begin);
  in.lines_read += lines;
  return lines;
}

void rewind_text_input(FileTable& files, FileId f) {
  TextInput& in = transfer_file(files, f, FileKind::text_input).input;
  move_to(in, in.first_line);
  in.lines_read = 0;
}

long text_input_length(FileTable& files, FileId f) {
  OpenFile& file = transfer_file(files, f, FileKind::text_input);
  ask_fault(files, FileOp::length, file.path, [&] { return "take the length of " + file.path; });
  off_t size = 0;
  const int e = size_of_file(file, size);
  if (e != 0) fail_with_errno(e, "take the length of " + file.path, file.path);
  return static_cast<long>(size);
}

long lines_read(FileTable& files, FileId f) { return open_file_of(files, f).input.lines_read; }

bool at_end(FileTable& files, FileId f) {
  OpenFile& file = open_file_of(files, f);
  if (file.kind == FileKind::text_output) {
    fail_because(err::bad_file_mode, "read " + file.path, "the file is open for writing", file.path);
  }
  if (file.kind != FileKind::text_input) return file.at_end;
  return input_at_end(file);
}

}  // namespace kestrin
