#include "common/text_input.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "common/error.h"
#include "common/open_file.h"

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
  in.drained = got == 0;
  return 0;
}

// The next byte without taking it; end_of_file when none is left or the
// next is the end-of-file marker, which is never read past.
int peek(OpenFile& file, int& byte) {
  TextInput& in = file.input;
  if (in.pos == in.len && !in.drained) {
    const int e = refill(file);
    if (e != 0) return e;
  }
  if (in.pos == in.len) {
    byte = end_of_file;
  } else {
    const auto b = static_cast<unsigned char>(in.buffer[in.pos]);
    byte = b == end_of_file_marker ? end_of_file : b;
  }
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

// The line's bytes up to the CR, LF or CR LF that ends it; 0 or the errno of a refused
// read, -1 for a line over the text limit. A failure leaves the file where
// the line began.
int take_line(OpenFile& file, Text& line) {
  TextInput& in = file.input;
  const off_t start = offset_of(in);
  in.decoder = {};  // a line begins with a character
  int byte = 0;
  for (;;) {
    const int e = peek(file, byte);
    if (e != 0) {
      move_to(in, start);
      return e;
    }
    if (byte == end_of_file) return 0;
    ++in.pos;
    // An LF that no CR precedes ends the line: the files of a Linux editor.
    if (byte == line_feed) return 0;
    if (byte == carriage_return) break;
    if (byte == 0) continue;
    if (in.from_utf8) {
      byte = take_utf8_byte(in.decoder, static_cast<unsigned char>(byte));
      if (byte < 0) continue;
    }
    if (static_cast<long>(line.size()) == max_text_length) {
      move_to(in, start);
      return -1;
    }
    line.push_back(static_cast<char>(byte));
  }
  const int e = peek(file, byte);
  if (e != 0) {
    move_to(in, start);
    return e;
  }
  if (byte == line_feed) ++in.pos;
  return 0;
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
    fail_with_errno(e, "read " + path);
  }
  TextInput& in = file.input;
  in.from_utf8 = is_utf8(survey);
  if (!in.from_utf8) return f;
  in.lacking_line = survey.lacking_line;
  in.lacking = survey.lacking;
  if (survey.byte_order_mark) move_to(in, 3);
  return f;
}

TemplateCoding coding_of(FileTable& files, FileId f) {
  const TextInput& in = transfer_file(files, f, FileKind::text_input).input;
  return {in.from_utf8, in.lacking_line, in.lacking};
}

Text read_line(FileTable& files, FileId f) {
  OpenFile& file = open_file_of(files, f);
  if (file.kind == FileKind::text_output) {
    fail_because(err::input_past_end, "read " + file.path, "the file is open for writing");
  }
  if (file.kind != FileKind::text_input) {
    fail_because(err::bad_file_mode, "read " + file.path, "the file is not open as text");
  }
  ask_fault(files, FileOp::read, file.path, [&] { return reading_line(file); });
  int byte = 0;
  const int e = peek(file, byte);
  if (e != 0) fail_with_errno(e, reading_line(file));
  if (byte == end_of_file) fail_because(err::input_past_end, reading_line(file), end_reached(file));
  Text line;
  const int refusal = take_line(file, line);
  if (refusal < 0) {
    fail_because(err::illegal_function_call, reading_line(file),
                 "the line is longer than " + std::to_string(max_text_length) + " bytes");
  }
  if (refusal != 0) fail_with_errno(refusal, reading_line(file));
  ++file.input.lines_read;
  return line;
}

long lines_read(FileTable& files, FileId f) { return open_file_of(files, f).input.lines_read; }

bool at_end(FileTable& files, FileId f) {
  OpenFile& file = open_file_of(files, f);
  if (file.kind == FileKind::text_output) {
    fail_because(err::bad_file_mode, "read " + file.path, "the file is open for writing");
  }
  if (file.kind != FileKind::text_input) return file.at_end;
  int byte = 0;
  const int e = peek(file, byte);
  if (e != 0) fail_with_errno(e, reading_line(file));
  return byte == end_of_file;
}

}  // namespace kestrin
