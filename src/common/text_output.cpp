#include "common/text_output.h"

#include <unistd.h>

#include <cerrno>

#include "common/error.h"

namespace kestrin {

int flush_text_output(OpenFile& file, const RoomHook& room) {
  TextOutput& out = file.output;
  if (file.fd < 0) {
    // A dry run's file takes every line in memory.
    file.memory->resize(static_cast<std::size_t>(out.committed));
    *file.memory += out.pending;
    out.committed += static_cast<off_t>(out.pending.size());
    out.pending.clear();
    return 0;
  }
  const std::size_t lands = bytes_landing(room, file, out.committed, out.pending.size());
  std::size_t written = 0;
  while (written < out.pending.size()) {
    // Once what lands is written, a write of nothing stands for the full disk.
    const ssize_t n = ::write(file.fd, out.pending.data() + written, lands - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : ENOSPC;
      // A write the disk cannot take whole leaves the file as it was.
      const bool cut = ::ftruncate(file.fd, out.committed) == 0;
      static_cast<void>(cut);  // a device cannot be cut; nothing more to undo there
      ::lseek(file.fd, out.committed, SEEK_SET);
      return e;
    }
    written += static_cast<std::size_t>(n);
  }
  out.committed += static_cast<off_t>(written);
  out.pending.clear();
  return 0;
}

void write_line(FileTable& files, FileId f, const Text& t) {
  OpenFile& file = transfer_file(files, f, FileKind::text_output);
  ask_fault(files, FileOp::write, file.path, [&] { return "write " + file.path; });
  TextOutput& out = file.output;
  const std::size_t before = out.pending.size();
  out.pending += t;
  out.pending += "\r\n";
  if (out.pending.size() < text_buffer_size) return;
  const int e = flush_text_output(file, files.room);
  if (e != 0) {
    out.pending.resize(before);
    fail_with_errno(e, "write " + file.path);
  }
}

}  // namespace kestrin
