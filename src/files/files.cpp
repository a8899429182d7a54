#include "files/files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/file_names.h"
#include "files/kept_listings.h"
#include "files/memory_disk.h"
#include "files/open_file.h"
#include "files/text_output.h"
#include "text/error.h"

namespace kestrin {

namespace {

struct Target {
  std::string path;
  bool exists = false;
};

std::string opening(const std::string& path) { return path.empty() ? "open" : "open " + path; }
std::string opening_for_writing(const std::string& path) { return opening(path) + " for writing"; }

// Resolves the name of an opening and asks the seam about it: with the
// POSIX path, or with the DOS name when it does not resolve.
template <class What>
Target target_found(FileTable& files, const Text& name, const ResolvedName& resolved,
                    const What& what) {
  const std::string& path = resolved.error != 0 ? name : resolved.path;
  ask_fault(files, FileOp::open, path, [&] { return what(resolved.path); });
  if (resolved.error != 0) fail_because(resolved.error, what(resolved.path), resolved.problem, resolved.path);
  return {resolved.path, resolved.exists};
}

template <class What>
Target target_of(FileTable& files, const Text& name, const What& what) {
  return target_found(files, name, resolve_in(files, name), what);
}

// The program reads regular files only: a FIFO or a device in a file's place
// could hold the run, and with it the lock of every node, for ever. Text
// output may also go to a character device, which never waits for a reader.
bool may_use(FileKind kind, EntryInfo::Kind entry) {
  return entry == EntryInfo::Kind::regular ||
         (kind == FileKind::text_output && entry == EntryInfo::Kind::character_device);
}

[[noreturn]] void fail_not_a_file(const std::string& path, EntryInfo::Kind kind) {
  fail(err::device_unavailable,
       "open " + path + ": is " + entry_kind_text(kind) + ", not a regular file");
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
  EntryInfo info;
  const int e = file.disk->info(file.handle, info);
  if (e != 0 || info.kind == EntryInfo::Kind::directory) {
    file.disk->close(file.handle);
    fail_with_errno(e != 0 ? e : EISDIR, opening(file.path), file.path);
  }
  if (!may_use(file.kind, info.kind)) {
    file.disk->close(file.handle);
    fail_not_a_file(file.path, info.kind);
  }
  file.device = info.device;
  file.inode = info.inode;
  return add_entry(files, std::move(file), info.size);
}

// A FIFO without a reader refuses a writer at once, as it is opened
// without waiting: it is no regular file.
[[noreturn]] void fail_to_open(Disk& disk, const std::string& path, int e,
                               const std::string& what) {
  EntryInfo info;
  if (e == ENXIO && disk.stat(path, info) == 0 && info.kind != EntryInfo::Kind::regular) {
    fail_not_a_file(path, info.kind);
  }
  fail_with_errno(e, what, path);
}

// A file of the kind, opened on the table's disk.
OpenFile opened(FileTable& files, FileKind kind, const std::string& path, int flags,
                const std::string& what) {
  OpenFile file;
  file.kind = kind;
  file.path = path;
  file.disk = &disk_of(files);
  const int e = file.disk->open(path, flags, file.handle);
  if (e != 0) fail_to_open(*file.disk, path, e, what);
  return file;
}

// A link is read through but never written through (real_disk.cpp).
bool refused_writing(int e) { return e == EACCES || e == EPERM || e == EROFS || e == ELOOP; }

// Read-write, creating a missing file; an existing file that may only be
// read, or a link, is opened read-only, so that reading it changes nothing,
// and the refusal is kept for the first write.
OpenFile open_read_write(FileTable& files, const Text& name, FileKind kind) {
  const Target target = target_of(files, name, opening);
  OpenFile file;
  file.kind = kind;
  file.path = target.path;
  file.disk = &disk_of(files);
  const int e = file.disk->open(target.path, O_RDWR | (target.exists ? 0 : O_CREAT), file.handle);
  if (e == 0) return file;
  if (!target.exists || !refused_writing(e)) fail_to_open(*file.disk, target.path, e, opening(target.path));
  OpenFile read_only = opened(files, kind, target.path, O_RDONLY, opening(target.path));
  read_only.write_refusal = e;
  read_only.writable = false;
  return read_only;
}

// A leftover of the name is removed, never written through, and the file is
// created anew: the exclusive creation, which follows no link, refuses
// whatever may have taken the name in the meantime.
OpenFile create_afresh(FileTable& files, FileKind kind, const Target& target, int flags) {
  Disk& disk = disk_of(files);
  if (target.exists) {
    const int e = disk.remove(target.path);
    if (e != 0 && e != ENOENT) fail_with_errno(e, "remove " + target.path, target.path);
  }
  OpenFile file;
  file.kind = kind;
  file.path = target.path;
  file.disk = &disk;
  const int e = disk.open(target.path, flags | O_CREAT | O_EXCL, file.handle);
  if (e != 0) fail_with_errno(e, "create " + target.path, target.path);
  return file;
}

// Closes the file, flushing text output first; number 0, or the first
// refusal with its cause. The descriptor is given up in every case.
RunError finish_file(FileTable& files, OpenFile& file) {
  RunError refusal{0, {}};
  const int answer = files.fault ? files.fault(FileOp::close, file.path) : 0;
  if (answer != 0) refusal = {answer, "close " + file.path + ": " + error_message(answer), file.path};
  if (refusal.number == 0 && file.kind == FileKind::text_output) {
    const int e = flush_text_output(file, files.room);
    if (e != 0) {
      refusal = {error_number_of_errno(e), "write " + file.path + ": " + std::strerror(e),
                 file.path};
    }
  }
  const int closed = file.disk->close(file.handle);
  if (closed != 0 && refusal.number == 0) {
    refusal = {error_number_of_errno(closed), "close " + file.path + ": " + std::strerror(closed),
               file.path};
  }
  file.handle = no_handle;
  return refusal;
}

// The disks stacked anew: the listings kept over the changes in memory over
// the disk below. What the table stood on before stays for the openings
// that still read through it.
void restack(FileTable::Impl& impl, bool in_memory, bool listings) {
  if (impl.listings) impl.earlier.push_back(std::move(impl.listings));
  if (in_memory && !impl.memory) impl.memory = std::make_unique<MemoryDisk>(*impl.below);
  impl.disk = impl.memory ? static_cast<Disk*>(impl.memory.get()) : impl.below;
  if (listings) {
    const ListingStamps stamps = impl.memory ? ListingStamps::none : ListingStamps::taken;
    impl.listings = std::make_unique<KeptListings>(*impl.disk, stamps);
    impl.disk = impl.listings.get();
  }
}

// A run's plan goes over the listings of the disk below: what the plan
// reads and writes there goes through them, so that they still tell what
// the disk holds once the plan is taken. Fresh listings, of the plan's own
// entries, go over the plan.
void stack_plan(FileTable::Impl& impl) {
  impl.under_plan = std::move(impl.listings);
  impl.memory = std::make_unique<MemoryDisk>(*impl.under_plan);
  impl.listings = std::make_unique<KeptListings>(*impl.memory, ListingStamps::none);
  impl.disk = impl.listings.get();
}

// The plan's disk gone: the table is on the listings below it again.
void unstack_plan(FileTable::Impl& impl) {
  if (!impl.under_plan) return restack(impl, false, impl.listings != nullptr);
  impl.earlier.push_back(std::move(impl.listings));
  impl.listings = std::move(impl.under_plan);
  impl.disk = impl.listings.get();
}

}  // namespace

FileTable::FileTable() : FileTable(real_disk()) {}

FileTable::FileTable(Disk& disk) : impl(std::make_unique<Impl>()) {
  impl->below = &disk;
  impl->disk = &disk;
}

FileTable::~FileTable() = default;

Disk& disk_of(FileTable& files) { return *files.impl->disk; }

const std::string& canonical_path_in(FileTable& files, const Text& dos_name) {
  std::map<Text, std::string>& found = files.impl->canonical_paths;
  const auto known = found.find(dos_name);
  if (known != found.end()) return known->second;
  return found.emplace(dos_name, canonical_path(dos_name)).first->second;
}

void keep_changes_in_memory(FileTable& files) {
  restack(*files.impl, true, files.impl->listings != nullptr);
}

bool keeps_changes_in_memory(const FileTable& files) { return files.impl->memory != nullptr; }

void begin_plan(FileTable& files) {
  if (files.impl->memory) return;
  if (files.impl->listings) return stack_plan(*files.impl);
  keep_changes_in_memory(files);
}

void write_through(FileTable& files, const Text& name) {
  if (files.impl->memory) files.impl->memory->write_through(resolve_in(files, name).path);
}

void pin_name(FileTable& files, const Text& name) {
  if (files.impl->memory) files.impl->memory->pin(resolve_in(files, name).path);
}

std::vector<std::string> changed_pins(FileTable& files) {
  FileTable::Impl& impl = *files.impl;
  MemoryDisk* plan = impl.memory ? impl.memory.get() : impl.taken.get();
  return plan != nullptr ? plan->changed_pins() : std::vector<std::string>{};
}

std::vector<PlannedChange> take_plan(FileTable& files) {
  FileTable::Impl& impl = *files.impl;
  if (!impl.memory) return {};
  std::vector<PlannedChange> changes = impl.memory->planned_changes();
  impl.taken = std::move(impl.memory);
  // What was learnt of the directories in memory is not what the disk
  // holds: those listings go with the plan's disk.
  unstack_plan(impl);
  return changes;
}

void abandon_plan(FileTable& files) {
  FileTable::Impl& impl = *files.impl;
  for (MemoryDisk* plan : {impl.memory.get(), impl.taken.get()}) {
    if (plan != nullptr) plan->discard();
  }
  // The table is on the disk below again; what it stood on is kept for the
  // openings and listings that may still refer to it.
  if (impl.taken) impl.earlier.push_back(std::move(impl.taken));
  if (impl.memory) {
    impl.earlier.push_back(std::move(impl.memory));
    unstack_plan(impl);
  }
}

void settle_plan(FileTable& files) {
  FileTable::Impl& impl = *files.impl;
  // Kept, not destroyed: a listing of the table's past may still refer to it.
  if (impl.taken) impl.earlier.push_back(std::move(impl.taken));
}

void keep_listings(FileTable& files) {
  if (!files.impl->listings) restack(*files.impl, files.impl->memory != nullptr, true);
}

void doubt_listings(FileTable& files) {
  for (KeptListings* kept : {files.impl->listings.get(), files.impl->under_plan.get()}) {
    if (kept != nullptr) kept->doubt();
  }
}

FileId open_text_input(FileTable& files, const Text& name) {
  const Target target = target_of(files, name, opening);
  return add_open_file(
      files, opened(files, FileKind::text_input, target.path, O_RDONLY, opening(target.path)));
}

FileId open_text_output(FileTable& files, const Text& name) {
  const Target target = target_of(files, name, opening_for_writing);
  if (target.exists && open_in_program(files, target.path)) {
    fail_because(err::file_already_open, opening_for_writing(target.path),
                 "the file is open in the program", target.path);
  }
  return add_open_file(files, opened(files, FileKind::text_output, target.path,
                                     O_WRONLY | O_CREAT | O_TRUNC,
                                     opening_for_writing(target.path)));
}

namespace {

// The opening's words for a file made anew.
std::string creating(const std::string& path) { return path.empty() ? "create" : "create " + path; }

OpenFile created_file(FileTable& files, const Text& name, FileKind kind, int flags) {
  const Target target = target_of(files, name, creating);
  if (target.exists && open_in_program(files, target.path)) {
    fail_because(err::file_already_open, creating(target.path), "the file is open in the program", target.path);
  }
  return create_afresh(files, kind, target, flags);
}

void check_record_length(long record_length, const std::string& what) {
  if (record_length < 1 || record_length > max_text_length) {
    fail_because(err::bad_record_length, what,
                 "records of " + std::to_string(record_length) + " bytes are not possible", {});
  }
}

}  // namespace

FileId create_text_output(FileTable& files, const Text& name) {
  return add_open_file(files, created_file(files, name, FileKind::text_output, O_WRONLY));
}

FileId create_record_file(FileTable& files, const Text& name, long record_length) {
  check_record_length(record_length, creating(name));
  OpenFile file = created_file(files, name, FileKind::record, O_RDWR);
  file.record_length = record_length;
  return add_open_file(files, std::move(file));
}

FileId open_record_file(FileTable& files, const Text& name, long record_length) {
  check_record_length(record_length, opening(name));
  OpenFile file = open_read_write(files, name, FileKind::record);
  file.record_length = record_length;
  return add_open_file(files, std::move(file));
}

FileId open_binary(FileTable& files, const Text& name) {
  return add_open_file(files, open_read_write(files, name, FileKind::binary));
}

namespace {

FileId open_binary_read_only(FileTable& files, const Target& target) {
  OpenFile file = opened(files, FileKind::binary, target.path, O_RDONLY, opening(target.path));
  file.writable = false;
  return add_open_file(files, std::move(file));
}

}  // namespace

FileId open_binary_for_reading(FileTable& files, const Text& name) {
  return open_binary_for_reading(files, name, resolve_in(files, name));
}

FileId open_binary_for_reading(FileTable& files, const Text& name, const ResolvedName& found) {
  const Target target = target_found(files, name, found, opening);
  if (!target.exists) fail_with_errno(ENOENT, opening(target.path), target.path);
  return open_binary_read_only(files, target);
}

FileId open_binary_for_reading_or_create(FileTable& files, const Text& name) {
  const Target target = target_of(files, name, opening);
  if (target.exists) return open_binary_read_only(files, target);
  return add_open_file(
      files, opened(files, FileKind::binary, target.path, O_RDWR | O_CREAT, opening(target.path)));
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
