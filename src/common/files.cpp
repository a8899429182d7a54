#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "common/file_names.h"
#include "common/open_file.h"
#include "common/text_output.h"

namespace kestrin {

namespace {

struct Target {
  std::string path;
  bool exists = false;
};

// Resolves the name of an opening and asks the seam about it: with the
// POSIX path, or with the DOS name when it does not resolve.
Target target_of(FileTable& files, const Text& name) {
  const ResolvedName resolved = resolve_name(name);
  ask_fault(files, FileOp::open, resolved.error != 0 ? name : resolved.path);
  if (resolved.error != 0) fail(resolved.error);
  return {resolved.path, resolved.exists};
}

// What an entry that is not a regular file is, for the sysop.
const char* special_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "a special file";
}

// The program reads regular files only: a FIFO or a device in a file's place
// could hold the run, and with it the lock of every node, for ever. Text
// output may also go to a character device, which never waits for a reader.
bool may_use(FileKind kind, mode_t mode) {
  return S_ISREG(mode) || (kind == FileKind::text_output && S_ISCHR(mode));
}

[[noreturn]] void fail_not_a_file(const std::string& path, mode_t mode) {
  fail(err::device_unavailable,
       "open " + path + ": is " + special_kind(mode) + ", not a regular file");
}

FileId add_open_file(FileTable& files, OpenFile file) {
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(file.fd);
    fail_with_errno(e);
  }
  if (!may_use(file.kind, st.st_mode)) {
    ::close(file.fd);
    fail_not_a_file(file.path, st.st_mode);
  }
  // Opened without waiting; from here on it is read and written as usual.
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  file.device = st.st_dev;
  file.inode = st.st_ino;
  std::map<FileId, OpenFile>& open = files.impl->open;
  FileId id = 1;
  while (open.count(id) != 0) ++id;
  open.emplace(id, std::move(file));
  return id;
}

// Every opening is made without waiting, so that a FIFO never blocks it: a
// FIFO opened for reading is refused once it is open, and one without a
// reader refuses a writer at once.
int open_at_once(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
}

[[noreturn]] void fail_to_open(const std::string& path, int e) {
  struct stat st {};
  if (e == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    fail_not_a_file(path, st.st_mode);
  }
  fail_with_errno(e);
}

int open_or_fail(const std::string& path, int flags) {
  const int fd = open_at_once(path, flags);
  if (fd < 0) fail_to_open(path, errno);
  return fd;
}

bool refused_writing(int e) { return e == EACCES || e == EPERM || e == EROFS; }

// Read-write, creating a missing file; an existing file that may only be
// read is opened read-only, so that reading it changes nothing.
OpenFile open_read_write(FileTable& files, const Text& name, FileKind kind) {
  const Target target = target_of(files, name);
  OpenFile file;
  file.kind = kind;
  file.path = target.path;
  file.fd = open_at_once(target.path, O_RDWR | (target.exists ? 0 : O_CREAT));
  if (file.fd < 0 && target.exists && refused_writing(errno)) {
    file.fd = open_or_fail(target.path, O_RDONLY);
    file.writable = false;
  }
  if (file.fd < 0) fail_to_open(target.path, errno);
  return file;
}

// A leftover of the name is removed, never written through, and the file is
// created anew: O_EXCL and O_NOFOLLOW refuse whatever may have taken the
// name in the meantime.
int create_afresh(const Target& target, int flags) {
  if (target.exists && ::unlink(target.path.c_str()) != 0 && errno != ENOENT) {
    fail_with_errno(errno, "remove " + target.path);
  }
  const int fd = open_at_once(target.path, flags | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) fail_with_errno(errno, "create " + target.path);
  return fd;
}

// Closes the file, flushing text output first; 0 or the first refusal.
// The descriptor is given up in every case.
int finish_file(FileTable& files, OpenFile& file) {
  int error = files.fault ? files.fault(FileOp::close, file.path) : 0;
  if (error == 0 && file.kind == FileKind::text_output) error = flush_text_output(file, files.room);
  if (::close(file.fd) != 0 && error == 0 && errno != EINTR) error = error_number_of_errno(errno);
  file.fd = -1;
  return error;
}

}  // namespace

FileTable::FileTable() : impl(std::make_unique<Impl>()) {}
FileTable::~FileTable() = default;

FileId open_text_input(FileTable& files, const Text& name) {
  const Target target = target_of(files, name);
  OpenFile file;
  file.kind = FileKind::text_input;
  file.path = target.path;
  file.fd = open_or_fail(target.path, O_RDONLY);
  file.input.buffer.resize(text_buffer_size);
  return add_open_file(files, std::move(file));
}

FileId open_text_output(FileTable& files, const Text& name) {
  const Target target = target_of(files, name);
  if (target.exists && open_in_program(files, target.path)) fail(err::file_already_open);
  OpenFile file;
  file.kind = FileKind::text_output;
  file.path = target.path;
  file.fd = open_or_fail(target.path, O_WRONLY | O_CREAT | O_TRUNC);
  return add_open_file(files, std::move(file));
}

FileId create_text_output(FileTable& files, const Text& name) {
  const Target target = target_of(files, name);
  if (target.exists && open_in_program(files, target.path)) fail(err::file_already_open);
  OpenFile file;
  file.kind = FileKind::text_output;
  file.path = target.path;
  file.fd = create_afresh(target, O_WRONLY);
  return add_open_file(files, std::move(file));
}

FileId create_record_file(FileTable& files, const Text& name, long record_length) {
  if (record_length < 1 || record_length > max_text_length) fail(err::bad_record_length);
  const Target target = target_of(files, name);
  if (target.exists && open_in_program(files, target.path)) fail(err::file_already_open);
  OpenFile file;
  file.kind = FileKind::record;
  file.path = target.path;
  file.record_length = record_length;
  file.fd = create_afresh(target, O_RDWR);
  return add_open_file(files, std::move(file));
}

FileId open_record_file(FileTable& files, const Text& name, long record_length) {
  if (record_length < 1 || record_length > max_text_length) fail(err::bad_record_length);
  OpenFile file = open_read_write(files, name, FileKind::record);
  file.record_length = record_length;
  return add_open_file(files, std::move(file));
}

FileId open_binary(FileTable& files, const Text& name) {
  return add_open_file(files, open_read_write(files, name, FileKind::binary));
}

FileId open_binary_for_reading(FileTable& files, const Text& name) {
  const Target target = target_of(files, name);
  if (!target.exists) fail_with_errno(ENOENT, "open " + target.path);
  OpenFile file;
  file.kind = FileKind::binary;
  file.path = target.path;
  file.writable = false;
  file.fd = open_or_fail(target.path, O_RDONLY);
  return add_open_file(files, std::move(file));
}

void close(FileTable& files, FileId f) {
  const auto found = files.impl->open.find(f);
  if (found == files.impl->open.end()) return;
  const int error = finish_file(files, found->second);
  files.impl->open.erase(found);
  if (error != 0) fail(error);
}

// Every file is closed, also after a refusal; the first refusal is raised
// at the end, so that lines that did not reach the disk are never lost
// without a word.
void close_all(FileTable& files) {
  int first_error = 0;
  for (auto& [id, file] : files.impl->open) {
    const int error = finish_file(files, file);
    if (first_error == 0) first_error = error;
  }
  files.impl->open.clear();
  if (first_error != 0) fail(first_error);
}

bool is_open(const FileTable& files, FileId f) { return files.impl->open.count(f) != 0; }

}  // namespace kestrin
