#include "files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/file_names.h"
#include "files/open_file.h"
#include "files/text_output.h"
#include "text/error.h"

namespace kestrin {

namespace {

struct Target {
  std::string path;
  bool exists = false;
  // In a dry run: the bytes the run gave the file, or whether it removed it.
  FileBytes shadow;
  bool removed = false;
};

std::string opening(const std::string& path) { return path.empty() ? "open" : "open " + path; }
std::string opening_for_writing(const std::string& path) { return opening(path) + " for writing"; }

bool in_memory(const FileTable& files) { return files.impl->in_memory; }

// Resolves the name of an opening and asks the seam about it: with the
// POSIX path, or with the DOS name when it does not resolve.
template <class What>
Target target_of(FileTable& files, const Text& name, const What& what) {
  const ResolvedName resolved = resolve_in(files, name);
  const std::string& path = resolved.error != 0 ? name : resolved.path;
  ask_fault(files, FileOp::open, path, [&] { return what(resolved.path); });
  if (resolved.error != 0) fail_because(resolved.error, what(resolved.path), resolved.problem);
  Target target{resolved.path, resolved.exists, nullptr, false};
  if (in_memory(files)) {
    const auto found = files.impl->shadows.files.find(absolute_path(target.path));
    if (found != files.impl->shadows.files.end()) {
      target.shadow = found->second;
      target.removed = found->second == nullptr;
    }
  }
  return target;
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

// The length as the opening found it; a small text input gets a window of
// its size (and a byte more, which finds its end), not one of 64 KiB to
// allocate and clear.
FileId add_entry(FileTable& files, OpenFile file, off_t length) {
  file.length = length;
  if (file.kind == FileKind::text_input) {
    const auto whole = static_cast<std::size_t>(std::max<off_t>(length, 0)) + 1;
    file.input.buffer.resize(std::min(text_buffer_size, whole));
  }
  std::map<FileId, OpenFile>& open = files.impl->open;
  FileId id = 1;
  while (open.count(id) != 0) ++id;
  open.emplace(id, std::move(file));
  return id;
}

FileId add_open_file(FileTable& files, OpenFile file) {
  if (in_memory(files)) file.key = absolute_path(file.path);
  if (file.fd < 0) {
    const auto length = static_cast<off_t>(file.memory->size());
    return add_entry(files, std::move(file), length);
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(file.fd);
    fail_with_errno(e, opening(file.path));
  }
  if (!may_use(file.kind, st.st_mode)) {
    ::close(file.fd);
    fail_not_a_file(file.path, st.st_mode);
  }
  // Opened without waiting; from here on it is read and written as usual.
  // Reads and writes of a regular file do not heed the flag.
  if (!S_ISREG(st.st_mode)) ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  file.device = st.st_dev;
  file.inode = st.st_ino;
  return add_entry(files, std::move(file), st.st_size);
}

// Every opening is made without waiting, so that a FIFO never blocks it: a
// FIFO opened for reading is refused once it is open, and one without a
// reader refuses a writer at once.
int open_at_once(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
}

[[noreturn]] void fail_to_open(const std::string& path, int e, const std::string& what) {
  struct stat st {};
  if (e == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    fail_not_a_file(path, st.st_mode);
  }
  fail_with_errno(e, what);
}

int open_or_fail(const std::string& path, int flags, const std::string& what) {
  const int fd = open_at_once(path, flags);
  if (fd < 0) fail_to_open(path, errno, what);
  return fd;
}

// A dry run's file, held in memory under its path.
OpenFile memory_file(FileKind kind, const std::string& path, FileBytes bytes) {
  OpenFile file;
  file.kind = kind;
  file.path = path;
  file.memory = std::move(bytes);
  return file;
}

// A dry run's file made anew in memory, in the place of whatever the name
// held; the listings see it made, as they see a file made on disk.
OpenFile new_memory_file(FileTable& files, FileKind kind, const std::string& path) {
  auto bytes = std::make_shared<std::string>();
  files.impl->shadows.files[absolute_path(path)] = bytes;
  note_created(files.listings, path);
  return memory_file(kind, path, bytes);
}

// What a dry run cannot do but must not pass unseen: the refusals the system
// would give to creating, emptying or removing a file. The directory must
// let its entries change.
void check_directory_writable(const std::string& path, const std::string& what) {
  const auto slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (::access(directory.c_str(), W_OK | X_OK) != 0) fail_with_errno(errno, what);
}

// A file on disk that a dry run would write: opened for writing, without
// emptying it, to meet the refusal a run would meet, and closed again.
void check_file_writable(const std::string& path, FileKind kind, const std::string& what) {
  const int fd = open_at_once(path, O_WRONLY);
  if (fd < 0) fail_to_open(path, errno, what);
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (known && !may_use(kind, st.st_mode)) fail_not_a_file(path, st.st_mode);
}

// A dry run's opening for writing: the bytes in memory, on disk only asked.
void check_writing(const Target& target, FileKind kind, const std::string& what) {
  if (target.shadow != nullptr) return;
  if (target.exists) {
    check_file_writable(target.path, kind, what);
  } else {
    check_directory_writable(target.path, what);
  }
}

// A dry run's creation afresh: the leftover would be removed first.
void check_creating_afresh(const Target& target, const std::string& what) {
  if (target.shadow != nullptr) return;
  struct stat st {};
  if (target.exists && ::lstat(target.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fail_with_errno(EISDIR, "remove " + target.path);
  }
  check_directory_writable(target.path, what);
}

bool refused_writing(int e) { return e == EACCES || e == EPERM || e == EROFS; }

// Read-write, creating a missing file; an existing file that may only be
// read is opened read-only, so that reading it changes nothing, and the
// refusal is kept for the first write. A dry run reads the file on disk
// until its first write, and makes a missing one in memory.
OpenFile open_read_write(FileTable& files, const Text& name, FileKind kind) {
  const Target target = target_of(files, name, opening);
  if (target.shadow != nullptr) return memory_file(kind, target.path, target.shadow);
  if (in_memory(files) && !target.exists) {
    check_directory_writable(target.path, opening(target.path));
    return new_memory_file(files, kind, target.path);
  }
  OpenFile file;
  file.copy_on_write = in_memory(files);
  file.kind = kind;
  file.path = target.path;
  file.fd = open_at_once(target.path, O_RDWR | (target.exists ? 0 : O_CREAT));
  if (file.fd < 0 && target.exists && refused_writing(errno)) {
    file.write_refusal = errno;
    file.fd = open_or_fail(target.path, O_RDONLY, opening(target.path));
    file.writable = false;
  }
  if (file.fd < 0) fail_to_open(target.path, errno, opening(target.path));
  if (!target.exists) note_created(files.listings, target.path);
  return file;
}

// A leftover of the name is removed, never written through, and the file is
// created anew: O_EXCL and O_NOFOLLOW refuse whatever may have taken the
// name in the meantime.
int create_afresh(FileTable& files, const Target& target, int flags) {
  if (target.exists) {
    if (::unlink(target.path.c_str()) != 0 && errno != ENOENT) {
      fail_with_errno(errno, "remove " + target.path);
    }
    note_removed(files.listings, target.path);
  }
  const int fd = open_at_once(target.path, flags | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) fail_with_errno(errno, "create " + target.path);
  note_created(files.listings, target.path);
  return fd;
}

// Closes the file, flushing text output first; number 0, or the first
// refusal with its cause. The descriptor is given up in every case.
RunError finish_file(FileTable& files, OpenFile& file) {
  RunError refusal{0, {}};
  const int answer = files.fault ? files.fault(FileOp::close, file.path) : 0;
  if (answer != 0) refusal = {answer, "close " + file.path + ": " + error_message(answer)};
  if (refusal.number == 0 && file.kind == FileKind::text_output) {
    const int e = flush_text_output(file, files.room);
    if (e != 0) {
      refusal = {error_number_of_errno(e), "write " + file.path + ": " + std::strerror(e)};
    }
  }
  if (file.fd >= 0 && ::close(file.fd) != 0 && refusal.number == 0 && errno != EINTR) {
    refusal = {error_number_of_errno(errno), "close " + file.path + ": " + std::strerror(errno)};
  }
  file.fd = -1;
  return refusal;
}

}  // namespace

FileTable::FileTable() : impl(std::make_unique<Impl>()) {}
FileTable::~FileTable() = default;

void keep_changes_in_memory(FileTable& files) { files.impl->in_memory = true; }

bool keeps_changes_in_memory(const FileTable& files) { return in_memory(files); }

FileId open_text_input(FileTable& files, const Text& name) {
  const Target target = target_of(files, name, opening);
  if (target.removed) fail_with_errno(ENOENT, opening(target.path));
  if (target.shadow != nullptr) {
    return add_open_file(files, memory_file(FileKind::text_input, target.path, target.shadow));
  }
  OpenFile file;
  file.kind = FileKind::text_input;
  file.path = target.path;
  file.fd = open_or_fail(target.path, O_RDONLY, opening(target.path));
  return add_open_file(files, std::move(file));
}

FileId open_text_output(FileTable& files, const Text& name) {
  const Target target = target_of(files, name, opening_for_writing);
  if (target.exists && open_in_program(files, target.path)) {
    fail_because(err::file_already_open, opening_for_writing(target.path),
                 "the file is open in the program");
  }
  if (in_memory(files)) {
    check_writing(target, FileKind::text_output, opening_for_writing(target.path));
    return add_open_file(files, new_memory_file(files, FileKind::text_output, target.path));
  }
  OpenFile file;
  file.kind = FileKind::text_output;
  file.path = target.path;
  file.fd = open_or_fail(target.path, O_WRONLY | O_CREAT | O_TRUNC,
                         opening_for_writing(target.path));
  if (!target.exists) note_created(files.listings, target.path);
  return add_open_file(files, std::move(file));
}

namespace {

// The opening's words for a file made anew.
std::string creating(const std::string& path) { return path.empty() ? "create" : "create " + path; }

// A file of the kind made afresh: in memory in a dry run, else created
// exclusively on disk.
OpenFile created_file(FileTable& files, const Text& name, FileKind kind, int flags) {
  const Target target = target_of(files, name, creating);
  if (target.exists && open_in_program(files, target.path)) {
    fail_because(err::file_already_open, creating(target.path), "the file is open in the program");
  }
  if (in_memory(files)) {
    check_creating_afresh(target, creating(target.path));
    return new_memory_file(files, kind, target.path);
  }
  OpenFile file;
  file.kind = kind;
  file.path = target.path;
  file.fd = create_afresh(files, target, flags);
  return file;
}

}  // namespace

FileId create_text_output(FileTable& files, const Text& name) {
  return add_open_file(files, created_file(files, name, FileKind::text_output, O_WRONLY));
}

FileId create_record_file(FileTable& files, const Text& name, long record_length) {
  if (record_length < 1 || record_length > max_text_length) {
    fail_because(err::bad_record_length, creating(name),
                 "records of " + std::to_string(record_length) + " bytes are not possible");
  }
  OpenFile file = created_file(files, name, FileKind::record, O_RDWR);
  file.record_length = record_length;
  return add_open_file(files, std::move(file));
}

FileId open_record_file(FileTable& files, const Text& name, long record_length) {
  if (record_length < 1 || record_length > max_text_length) {
    fail_because(err::bad_record_length, opening(name),
                 "records of " + std::to_string(record_length) + " bytes are not possible");
  }
  OpenFile file = open_read_write(files, name, FileKind::record);
  file.record_length = record_length;
  return add_open_file(files, std::move(file));
}

FileId open_binary(FileTable& files, const Text& name) {
  return add_open_file(files, open_read_write(files, name, FileKind::binary));
}

namespace {

FileId open_binary_read_only(FileTable& files, const Target& target) {
  if (target.shadow != nullptr) {
    OpenFile file = memory_file(FileKind::binary, target.path, target.shadow);
    file.writable = false;
    return add_open_file(files, std::move(file));
  }
  OpenFile file;
  file.kind = FileKind::binary;
  file.path = target.path;
  file.writable = false;
  file.fd = open_or_fail(target.path, O_RDONLY, opening(target.path));
  return add_open_file(files, std::move(file));
}

}  // namespace

FileId open_binary_for_reading(FileTable& files, const Text& name) {
  const Target target = target_of(files, name, opening);
  if (!target.exists) fail_with_errno(ENOENT, opening(target.path));
  return open_binary_read_only(files, target);
}

FileId open_binary_for_reading_or_create(FileTable& files, const Text& name) {
  const Target target = target_of(files, name, opening);
  if (target.exists) return open_binary_read_only(files, target);
  if (in_memory(files)) {
    check_directory_writable(target.path, opening(target.path));
    return add_open_file(files, new_memory_file(files, FileKind::binary, target.path));
  }
  OpenFile file;
  file.kind = FileKind::binary;
  file.path = target.path;
  file.fd = open_or_fail(target.path, O_RDWR | O_CREAT, opening(target.path));
  note_created(files.listings, target.path);
  return add_open_file(files, std::move(file));
}

void close(FileTable& files, FileId f) {
  const auto found = files.impl->open.find(f);
  if (found == files.impl->open.end()) return;
  const RunError refusal = finish_file(files, found->second);
  files.impl->open.erase(found);
  if (refusal.number != 0) throw refusal;
}

// Every file is closed, also after a refusal; the first refusal is raised
// at the end, so that lines that did not reach the disk are never lost
// without a word.
void close_all(FileTable& files) {
  RunError first{0, {}};
  for (auto& [id, file] : files.impl->open) {
    const RunError refusal = finish_file(files, file);
    if (first.number == 0) first = refusal;
  }
  files.impl->open.clear();
  if (first.number != 0) throw first;
}

bool is_open(const FileTable& files, FileId f) { return files.impl->open.count(f) != 0; }

}  // namespace kestrin
