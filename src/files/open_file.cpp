#include "files/open_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/file_names.h"
#include "files/text_output.h"
#include "text/error.h"

namespace kestrin {

// The end of the table can report nothing: lines still pending are written
// as far as the disk takes them, without asking the seams.
FileTable::Impl::~Impl() {
  for (auto& [id, file] : open) {
    if (file.kind == FileKind::text_output) flush_text_output(file, {});
    if (file.fd >= 0) ::close(file.fd);
  }
}

const Shadows* shadows_of(const FileTable& files) {
  return files.impl->in_memory ? &files.impl->shadows : nullptr;
}

ResolvedName resolve_in(FileTable& files, const Text& name) {
  return resolve_name(name, &files.listings, shadows_of(files));
}

int read_file_at(const OpenFile& file, char* data, std::size_t n, off_t offset,
                 std::size_t& got) {
  got = 0;
  if (file.fd < 0) {
    const std::string& bytes = *file.memory;
    if (offset < static_cast<off_t>(bytes.size())) {
      got = std::min(n, bytes.size() - static_cast<std::size_t>(offset));
      std::memcpy(data, bytes.data() + offset, got);
    }
    return 0;
  }
  while (got < n) {
    const ssize_t r = ::pread(file.fd, data + got, n - got, offset + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return 0;
}

int size_of_file(const OpenFile& file, off_t& size) {
  if (file.fd < 0) {
    size = static_cast<off_t>(file.memory->size());
    return 0;
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return errno;
  size = st.st_size;
  return 0;
}

int take_private_copy(FileTable& files, OpenFile& file) {
  if (!file.copy_on_write) return 0;
  auto bytes = std::make_shared<std::string>();
  off_t size = 0;
  int e = size_of_file(file, size);
  if (e != 0) return e;
  bytes->resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  e = read_file_at(file, bytes->data(), bytes->size(), 0, got);
  if (e != 0) return e;
  bytes->resize(got);
  files.impl->shadows.files[file.key] = bytes;
  for (auto& [id, other] : files.impl->open) {
    if (other.key != file.key || other.fd < 0) continue;
    ::close(other.fd);
    other.fd = -1;
    other.memory = bytes;
    other.copy_on_write = false;
  }
  return 0;
}

OpenFile& open_file_of(FileTable& files, FileId f) {
  const auto found = files.impl->open.find(f);
  if (found == files.impl->open.end()) {
    fail_because(err::bad_file_name_or_number, "file number " + std::to_string(f),
                 "no file is open under it");
  }
  return found->second;
}

OpenFile& transfer_file(FileTable& files, FileId f, FileKind kind) {
  OpenFile& file = open_file_of(files, f);
  if (file.kind != kind) {
    fail_because(err::bad_file_mode, file.path, "the file is not open for this transfer");
  }
  return file;
}

std::size_t bytes_landing(const RoomHook& room, const OpenFile& file, off_t offset,
                          std::size_t size) {
  if (!room) return size;
  const long taken = room(file.path, static_cast<long>(offset), static_cast<long>(size));
  return static_cast<std::size_t>(std::clamp(taken, 0L, static_cast<long>(size)));
}

void fail_with_errno(int e, const std::string& what) {
  fail(error_number_of_errno(e), what + ": " + std::strerror(e));
}

void fail_because(int number, const std::string& what, const std::string& reason) {
  fail(number, what + ": " + reason);
}

bool open_in_program(const FileTable& files, const std::string& path) {
  if (files.impl->open.empty()) return false;
  if (files.impl->in_memory) {
    const std::string key = absolute_path(path);
    for (const auto& [id, file] : files.impl->open) {
      if (file.key == key) return true;
    }
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  for (const auto& [id, file] : files.impl->open) {
    if (file.device == st.st_dev && file.inode == st.st_ino) return true;
  }
  return false;
}

}  // namespace kestrin
