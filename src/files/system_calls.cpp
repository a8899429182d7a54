/*
 * Fills the table of system calls and hands it out in two forms: one changeable copy for the whole
 * process, and the constant original it was copied from.
 */
#include "files/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kestrin {

namespace {

// open(2) and fcntl(2) take their last argument only for some commands.
int open_file(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int control(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int stat_path(const char* path, struct stat* st) { return ::stat(path, st); }
int lstat_path(const char* path, struct stat* st) { return ::lstat(path, st); }
int stat_open(int fd, struct stat* st) { return ::fstat(fd, st); }

// Filled by position, so the order must follow the fields of SystemCalls. Swapping two entries of
// the same type, such as stat_path and lstat_path, would still compile.
const SystemCalls the_system = {
    open_file,  ::close,  ::pread,  ::pwrite, ::write, stat_open, stat_path, lstat_path,
    control,    ::ftruncate, ::fsync, ::flock, std::rename, ::link, ::unlink, ::access,
    ::chown,    ::chmod,  ::realpath, ::opendir, ::readdir, ::closedir,
    ::clock_gettime,
};

}  // namespace

SystemCalls& system_calls() {
  // Copied once, at the first call; later calls see whatever changes were made.
  static SystemCalls table = the_system;
  return table;
}

const SystemCalls& true_system_calls() { return the_system; }

}  // namespace kestrin
