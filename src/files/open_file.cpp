#include "files/open_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/kept_listings.h"
#include "files/memory_disk.h"
#include "files/text_output.h"
#include "text/error.h"

namespace kestrin {

// The end of the table can report nothing: lines still pending are written
// as far as the disk takes them, without asking the seams.
FileTable::Impl::~Impl() {
  for (auto& [id, file] : open) {
    if (file.kind == FileKind::text_output) flush_text_output(file, {});
    file.disk->close(file.handle);
  }
  open.clear();
}

ResolvedName resolve_in(FileTable& files, const Text& name) {
  return resolve_name(disk_of(files), name);
}

int read_file_at(const OpenFile& file, char* data, std::size_t n, off_t offset,
                 std::size_t& got) {
  return file.disk->read_at(file.handle, data, n, offset, got);
}

int size_of_file(const OpenFile& file, off_t& size) {
  EntryInfo info;
  const int e = file.disk->info(file.handle, info);
  if (e == 0) size = info.size;
  return e;
}

OpenFile& open_file_of(FileTable& files, FileId f) {
  const auto found = files.impl->open.find(f);
  if (found == files.impl->open.end()) {
    fail_because(err::bad_file_name_or_number, "file number " + std::to_string(f),
                 "no file is open under it", {});
  }
  return found->second;
}

OpenFile& transfer_file(FileTable& files, FileId f, FileKind kind) {
  OpenFile& file = open_file_of(files, f);
  if (file.kind != kind) {
    fail_because(err::bad_file_mode, file.path, "the file is not open for this transfer",
                 file.path);
  }
  return file;
}

std::size_t bytes_landing(const RoomHook& room, const OpenFile& file, off_t offset,
                          std::size_t size) {
  if (!room) return size;
  const long taken = room(file.path, static_cast<long>(offset), static_cast<long>(size));
  return static_cast<std::size_t>(std::clamp(taken, 0L, static_cast<long>(size)));
}

namespace {

// The file a failure names is one the program was changing: a failure to
// read a file is the armed trap's to tell (a list file read for a bad
// rotation index is the data file's fault, not the list file's).
std::string changed_file(const std::string& what, const std::string& path) {
  for (const char* verb : {"write ", "create ", "rename ", "delete ", "remove ", "close ", "link "}) {
    if (what.rfind(verb, 0) == 0) return path;
  }
  return what.find(" for writing") != std::string::npos ? path : std::string();
}

}  // namespace

void fail_with_errno(int e, const std::string& what, const std::string& path) {
  // A file the program writes is never written through a link: the opening
  // for writing refuses it (O_NOFOLLOW).
  if (e == ELOOP) {
    fail_on(changed_file(what, path), error_number_of_errno(e),
            what + ": it is a symbolic link, which the program does not write through");
  }
  fail_on(changed_file(what, path), error_number_of_errno(e), what + ": " + std::strerror(e));
}

// A check of the layer's own that finds the bytes wrong (a text too long
// for its record) is no failure of the file: the value's owner is told.
void fail_because(int number, const std::string& what, const std::string& reason,
                  const std::string& path) {
  const bool of_the_bytes = number == err::bad_record_length ||
                            number == err::illegal_function_call ||
                            number == err::bad_record_number || number == err::input_past_end;
  fail_on(of_the_bytes ? std::string() : changed_file(what, path), number, what + ": " + reason);
}

// One file through all its openings, as its disk names it.
bool open_in_program(const FileTable& files, const std::string& path) {
  if (files.impl->open.empty()) return false;
  EntryInfo info;
  if (files.impl->disk->stat(path, info) != 0) return false;
  for (const auto& [id, file] : files.impl->open) {
    if (file.device == info.device && file.inode == info.inode) return true;
  }
  return false;
}

}  // namespace kestrin
