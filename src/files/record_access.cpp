/*
 * Transfers records and byte blocks between open files and the disk, at an offset computed from
 * the file's 1-based position `next`. A transfer looks the file up by kind, makes its range
 * checks, asks the fault seam, then moves the bytes; `next` and `at_end` change only after
 * success, so a failure leaves the position alone. Record reads near the start of a file come from
 * a cached head, and writes drop that head in every opening of the same file before they touch the
 * disk. Seeking only sets the position, and the next transfer acts on it.
 */
#include "files/record_access.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "files/open_file.h"
#include "text/error.h"

namespace kestrin {

namespace {

// Only the first `lands` bytes reach the disk; the rest meets a full disk.
int write_at(OpenFile& file, const std::string& bytes, off_t offset, std::size_t lands) {
  // An error from the disk wins; ENOSPC is returned only when the shortened write itself
  // succeeded. With 10 bytes and `lands` 4, four are written and the answer is ENOSPC.
  const int e = file.disk->write_at(file.handle, bytes.data(), lands, offset);
  return e == 0 && lands < bytes.size() ? ENOSPC : e;
}

std::string record_transfer(const char* verb, const OpenFile& file) {
  return std::string(verb) + " record " + std::to_string(file.next) + " of " + file.path;
}

std::string block_transfer(const OpenFile& file) {
  return "read byte " + std::to_string(file.next) + " of " + file.path;
}

std::string block_write(const OpenFile& file) {
  return "write byte " + std::to_string(file.next) + " of " + file.path;
}

// Offset of the next record; 63 for a record beyond what a file can hold.
off_t record_offset(const OpenFile& file, const char* verb) {
  const long r = file.record_length;
  // Room for one whole record is kept below the largest offset, so the end of the record cannot
  // overflow either. Comparing with a quotient keeps the test itself from overflowing. With
  // records of 128 bytes, record 3 starts at 2 * 128 = 256.
  const off_t last_start = std::numeric_limits<off_t>::max() - r;
  if (file.next - 1 > last_start / r) {
    fail_because(err::bad_record_number, record_transfer(verb, file),
                 "no file can reach that far", file.path);
  }
  return static_cast<off_t>(file.next - 1) * r;
}

long length_of_file(const OpenFile& file) {
  off_t size = 0;
  const int e = size_of_file(file, size);
  if (e != 0) fail_with_errno(e, "take the length of " + file.path, file.path);
  return static_cast<long>(size);
}

std::string too_long_for_record(long text_length, long record_length) {
  return "a text of " + std::to_string(text_length) + " bytes does not fit a record of " +
         std::to_string(record_length) + " bytes";
}

// Through unsigned char, so that a byte 200 counts as 200 and not as -56 where char is signed; a
// negative value would spoil the length put together from two bytes.
unsigned byte_at(const char* data, int i) { return static_cast<unsigned char>(data[i]); }

// The head serves a record only if the whole record ends within it: with 128-byte records, those
// are records 1 to 32.
constexpr std::size_t record_file_head = 4096;

// The file may be open more than once: what one opening writes, every one
// of them reads and counts.
template <class Change>
void for_each_opening(FileTable& files, const OpenFile& file, const Change& change) {
  // Device and inode decide, not the path, so openings under different names of one file are found
  // too.
  for (auto& [id, other] : files.impl->open) {
    if (other.device == file.device && other.inode == file.inode) change(other);
  }
}

void forget_heads(FileTable& files, const OpenFile& file) {
  for_each_opening(files, file, [](OpenFile& opening) { opening.head_read = false; });
}

// The larger value is kept, so rewriting an early record does not shrink the known length.
void grow_to(FileTable& files, const OpenFile& file, off_t end) {
  for_each_opening(files, file,
                   [end](OpenFile& opening) { opening.length = std::max(opening.length, end); });
}

// Writes the bytes at the offset as far as the disk takes them; what a
// refused write added beyond `length_before` is taken away again. 0 or the
// errno of the refusal.
int write_or_cut_back(FileTable& files, OpenFile& file, const std::string& bytes, off_t offset,
                      off_t length_before) {
  // The heads go before the write, since even a refused write may have changed some bytes.
  forget_heads(files, file);
  const int e =
      write_at(file, bytes, offset, bytes_landing(files.room, file, offset, bytes.size()));
  off_t after = 0;
  // Only growth is undone: bytes overwritten within the old length are not put back.
  if (e != 0 && size_of_file(file, after) == 0 && after > length_before) {
    // The result of the cut is dropped because the caller is to hear the errno of the write.
    const int cut = file.disk->truncate(file.handle, length_before);
    static_cast<void>(cut);
  }
  return e;
}

}  // namespace

void write_record_text(FileTable& files, FileId f, const Text& t) {
  OpenFile& file = transfer_file(files, f, FileKind::record);
  const long length = length_of(t);
  // Two bytes of each record hold the length, so a record of 128 bytes takes a text of at most
  // 126.
  if (2 + length > file.record_length) {
    fail_because(err::bad_record_length, record_transfer("write", file),
                 too_long_for_record(length, file.record_length), file.path);
  }
  const off_t offset = record_offset(file, "write");
  ask_fault(files, FileOp::write, file.path, [&] { return record_transfer("write", file); });
  if (!file.writable) fail_with_errno(file.write_refusal, record_transfer("write", file), file.path);
  // Low byte first: a length of 300 is stored as 44, then 1, since 300 = 1 * 256 + 44.
  std::string bytes{static_cast<char>(length & 0xff), static_cast<char>(length >> 8)};
  bytes += t;
  const off_t end = offset + static_cast<off_t>(bytes.size());
  const int e = write_or_cut_back(files, file, bytes, offset, file.length);
  if (e != 0) fail_with_errno(e, record_transfer("write", file), file.path);
  grow_to(files, file, end);
  ++file.next;
  file.at_end = false;
}

Text read_record_text(FileTable& files, FileId f) {
  OpenFile& file = transfer_file(files, f, FileKind::record);
  const off_t offset = record_offset(file, "read");
  ask_fault(files, FileOp::read, file.path, [&] { return record_transfer("read", file); });
  // The whole record in one read: its length, then the text. The records
  // of a small file (the data file, a list file) come from one read.
  Text record(static_cast<std::size_t>(file.record_length), '\0');
  std::size_t got = 0;
  if (offset + file.record_length <= static_cast<off_t>(record_file_head)) {
    if (!file.head_read) {
      file.head.assign(record_file_head, '\0');
      std::size_t head_got = 0;
      const int e = read_file_at(file, file.head.data(), file.head.size(), 0, head_got);
      if (e != 0) fail_with_errno(e, record_transfer("read", file), file.path);
      // Cut to the bytes really read, so that the head's size marks where the file ended.
      file.head.resize(head_got);
      file.head_read = true;
    }
    const auto from = static_cast<std::size_t>(offset);
    // In a 300-byte file with 128-byte records, record 3 starts at 256 and gets 44 bytes; record 4
    // starts at 384 and gets none.
    got = from < file.head.size() ? std::min(record.size(), file.head.size() - from) : 0;
    // The start is capped at the head's size because a string's copy throws for a start beyond it.
    file.head.copy(record.data(), got, std::min(from, file.head.size()));
  } else {
    const int e = read_file_at(file, record.data(), record.size(), offset, got);
    if (e != 0) fail_with_errno(e, record_transfer("read", file), file.path);
  }
  // Bytes past the file's end read as 0, as they always did.
  const long length = static_cast<long>(byte_at(record.data(), 0) | byte_at(record.data(), 1) << 8);
  // This must come before the substr, which relies on the text lying within the record. A record
  // wholly past the end has length 0 and reads as an empty text.
  if (2 + length > file.record_length) {
    fail_because(err::bad_record_length, record_transfer("read", file),
                 "its length of " + std::to_string(length) + " bytes does not fit a record of " +
                     std::to_string(file.record_length) + " bytes", file.path);
  }
  Text t = record.substr(2, static_cast<std::size_t>(length));
  // Compared with what the text needs, not with the record length: a last record of 2 + 5 bytes is
  // complete with 7 bytes read, because records are not padded.
  file.at_end = got < static_cast<std::size_t>(2 + length);
  ++file.next;
  return t;
}

// There is no upper limit here; a number too large for any file is refused by record_offset at the
// next transfer.
void seek_record(FileTable& files, FileId f, long n) {
  OpenFile& file = transfer_file(files, f, FileKind::record);
  if (n < 1) {
    fail_because(err::bad_record_number,
                 "go to record " + std::to_string(n) + " of " + file.path,
                 "records count from 1", file.path);
  }
  file.next = n;
  file.at_end = false;
}

Text read_block(FileTable& files, FileId f, long n) {
  OpenFile& file = transfer_file(files, f, FileKind::binary);
  if (n < 0 || n > max_text_length) {
    fail_because(err::illegal_function_call, block_transfer(file),
                 "a block of " + std::to_string(n) + " bytes is not possible", file.path);
  }
  ask_fault(files, FileOp::read, file.path, [&] { return block_transfer(file); });
  Text block(static_cast<std::size_t>(n), '\0');
  std::size_t got = 0;
  const int e =
      read_file_at(file, block.data(), block.size(), static_cast<off_t>(file.next - 1), got);
  if (e != 0) fail_with_errno(e, block_transfer(file), file.path);
  file.next += static_cast<long>(got);
  // From byte 8 of a 10-byte file, a block of 5 gets 3 bytes: `next` becomes 11, `at_end` is set,
  // and the block still has 5 bytes, the last two 0. A block of 0 bytes leaves `at_end` false.
  file.at_end = got < block.size();
  return block;
}

void seek_byte(FileTable& files, FileId f, long p) {
  OpenFile& file = transfer_file(files, f, FileKind::binary);
  if (p < 1) {
    fail_because(err::bad_record_number, "go to byte " + std::to_string(p) + " of " + file.path,
                 "bytes count from 1", file.path);
  }
  file.next = p;
  file.at_end = false;
}

void write_block(FileTable& files, FileId f, const std::string& bytes) {
  OpenFile& file = transfer_file(files, f, FileKind::binary);
  ask_fault(files, FileOp::write, file.path, [&] { return block_write(file); });
  if (!file.writable) fail_with_errno(file.write_refusal, block_write(file), file.path);
  // The size is taken from the disk before writing, as it is the length a refused write is cut
  // back to.
  off_t before = 0;
  const int sized = size_of_file(file, before);
  if (sized != 0) fail_with_errno(sized, block_write(file), file.path);
  const int e = write_or_cut_back(files, file, bytes, static_cast<off_t>(file.next - 1), before);
  if (e != 0) fail_with_errno(e, block_write(file), file.path);
  file.next += static_cast<long>(bytes.size());
  file.at_end = false;
}

void sync_open_file(FileTable& files, FileId f) {
  OpenFile& file = open_file_of(files, f);
  const std::string what = "write " + file.path + " to the disk";
  ask_fault(files, FileOp::sync, file.path, [&] { return what; });
  const int e = file.disk->sync(file.handle);
  if (e != 0) fail_with_errno(e, what, file.path);
}

// Counts from 0, unlike seek_byte: right after seek_byte to 1 it gives 0.
long byte_position(FileTable& files, FileId f) {
  return transfer_file(files, f, FileKind::binary).next - 1;
}

namespace {

// Both length functions pass through here, so they refuse text files and ask the seam alike.
OpenFile& file_to_measure(FileTable& files, FileId f) {
  OpenFile& file = open_file_of(files, f);
  if (file.kind != FileKind::record && file.kind != FileKind::binary) {
    fail_because(err::bad_file_mode, "take the length of " + file.path,
                 "the file is open as text", file.path);
  }
  ask_fault(files, FileOp::length, file.path, [&] { return "take the length of " + file.path; });
  return file;
}

}  // namespace

long file_length(FileTable& files, FileId f) { return length_of_file(file_to_measure(files, f)); }

long length_at_opening(FileTable& files, FileId f) {
  const OpenFile& file = file_to_measure(files, f);
  // A writable file may have grown since its opening, so the disk is asked; otherwise the
  // remembered length will do.
  if (file.writable) return length_of_file(file);
  return static_cast<long>(file.length);
}

}  // namespace kestrin
