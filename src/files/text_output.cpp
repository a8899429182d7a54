#include "files/text_output.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "files/text_input.h"
#include "text/error.h"

namespace kestrin {

int flush_text_output(OpenFile& file, const RoomHook& room) {
  TextOutput& out = file.output;
  if (out.pending.empty()) return 0;
  const std::size_t lands = bytes_landing(room, file, out.committed, out.pending.size());
  int e = file.disk->write_at(file.handle, out.pending.data(), lands, out.committed);
  // Once what lands is written, the rest meets the full disk.
  if (e == 0 && lands < out.pending.size()) e = ENOSPC;
  if (e != 0) {
    // A write the disk cannot take whole leaves the file as it was; a
    // device cannot be cut, and there is nothing more to undo.
    const int cut = file.disk->truncate(file.handle, out.committed);
    static_cast<void>(cut);
    return e;
  }
  out.committed += static_cast<off_t>(out.pending.size());
  out.pending.clear();
  return 0;
}

namespace {

// The pending lines written once they fill the buffer. A refusal takes the
// lines from `before` on out again.
void flush_when_full(OpenFile& file, std::size_t before, const RoomHook& room) {
  TextOutput& out = file.output;
  if (out.pending.size() < text_buffer_size) return;
  const int e = flush_text_output(file, room);
  if (e != 0) {
    out.pending.resize(before);
    fail_with_errno(e, "write " + file.path, file.path);
  }
}

// The end of a line whose bytes are pending from `before` on: CR LF.
void end_pending_line(FileTable& files, OpenFile& file, std::size_t before) {
  file.output.pending += "\r\n";
  flush_when_full(file, before, files.room);
}

// How many lines from line n on are left to copy, of `count`.
long lines_up_to(double n, double count) {
  return static_cast<long>(std::min(count - n + 1, static_cast<double>(LONG_MAX / 2)));
}

void ask_write(FileTable& files, const OpenFile& file) {
  ask_fault(files, FileOp::write, file.path, [&] { return "write " + file.path; });
}

}  // namespace

void write_line(FileTable& files, FileId f, const Text& t) {
  OpenFile& file = transfer_file(files, f, FileKind::text_output);
  ask_write(files, file);
  const std::size_t before = file.output.pending.size();
  file.output.pending += t;
  end_pending_line(files, file, before);
}

void copy_lines(FileTable& files, FileId from, FileId to, double count) {
  if (!(count >= 1)) return;
  const auto found = files.impl->open.find(to);
  if (found == files.impl->open.end() || found->second.kind != FileKind::text_output) {
    for (double n = 1; n <= count; ++n) write_line(files, to, read_line(files, from));
    return;
  }
  OpenFile& file = found->second;
  OpenFile& source = line_source(files, from);
  TextOutput& out = file.output;
  const bool in_runs = takes_lines_in_runs(files);
  for (double n = 1; n <= count; ++n) {
    const std::size_t before = out.pending.size();
    const long run = in_runs ? take_plain_lines(source, &out.pending, lines_up_to(n, count)) : 0;
    if (run > 0) {
      n += static_cast<double>(run - 1);
      flush_when_full(file, before, files.room);
      continue;
    }
    take_next_line(files, source, &out.pending);
    try {
      ask_write(files, file);
    } catch (...) {
      out.pending.resize(before);
      throw;
    }
    end_pending_line(files, file, before);
  }
}

}  // namespace kestrin
