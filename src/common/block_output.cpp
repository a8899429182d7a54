/*
 * Bytes go out at the file's position, which counts from 1 and moves only after all of them are
 * written. write_block makes its checks first, then calls write_at, which returns an errno value
 * instead of failing, so that growth can be undone before the error is reported. Syncing is a
 * separate call that write_block does not make.
 */
#include "common/block_output.h"

#include <unistd.h>

#include <cerrno>

#include "common/open_file.h"

namespace kestrin {

namespace {

std::string block_write(const OpenFile& file) {
  return "write byte " + std::to_string(file.next) + " of " + file.path;
}

// Only the first `lands` bytes reach the disk; a write of nothing after them
// stands for the full disk. A dry run's file takes them all in memory.
int write_at(OpenFile& file, const std::string& bytes, off_t offset, std::size_t lands) {
  if (file.fd < 0) {
    std::string& memory = *file.memory;
    const auto at = static_cast<std::size_t>(offset);
    // A position past the end leaves a gap of zero bytes: with 3 bytes held, 2 written at offset 5
    // give 7, bytes 3 and 4 being zero.
    if (memory.size() < at + bytes.size()) memory.resize(at + bytes.size(), '\0');
    memory.replace(at, bytes.size(), bytes);
    return 0;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A short write goes on from done. Once done reaches lands the count is 0, and the 0 returned
    // becomes ENOSPC below.
    const ssize_t w =
        ::pwrite(file.fd, bytes.data() + done, lands - done, offset + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return ENOSPC;
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

}  // namespace

void write_block(FileTable& files, FileId f, const std::string& bytes) {
  OpenFile& file = transfer_file(files, f, FileKind::binary);
  ask_fault(files, FileOp::write, file.path, [&] { return block_write(file); });
  if (!file.writable) fail_with_errno(file.write_refusal, block_write(file));
  const int copied = take_private_copy(files, file);
  if (copied != 0) fail_with_errno(copied, block_write(file));
  off_t before = 0;
  const int sized = size_of_file(file, before);
  if (sized != 0) fail_with_errno(sized, block_write(file));
  const auto offset = static_cast<off_t>(file.next - 1);
  const int e =
      write_at(file, bytes, offset, bytes_landing(files.room, file, offset, bytes.size()));
  if (e != 0) {
    // What a refused write added is taken away again.
    off_t after = 0;
    if (file.fd >= 0 && size_of_file(file, after) == 0 && after > before) {
      // The result is dropped so that the report carries e, the write's own error.
      const bool cut = ::ftruncate(file.fd, before) == 0;
      static_cast<void>(cut);
    }
    fail_with_errno(e, block_write(file));
  }
  file.next += static_cast<long>(bytes.size());
  file.at_end = false;
}

void sync_open_file(FileTable& files, FileId f) {
  OpenFile& file = open_file_of(files, f);
  const std::string what = "write " + file.path + " to the disk";
  ask_fault(files, FileOp::sync, file.path, [&] { return what; });
  // The fault is asked for before this return, so a dry run can meet it too.
  if (keeps_changes_in_memory(files) || file.fd < 0) return;
  if (::fsync(file.fd) != 0) fail_with_errno(errno, what);
}

}  // namespace kestrin
