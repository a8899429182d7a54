// Failures of the runtime. Every failing operation throws one RunError that
// carries its error number and, where it is known, its cause for the sysop;
// the armed trap (core/traps.h) decides what the failure does. error_message
// gives the fixed message of a number.
#pragma once

#include <string>

namespace kestrin {

struct RunError {
  int number;
  // What failed, on which file as found on disk, and why, in the sysop's
  // words ("rename callers2.mec to /bbs/callers.mec: No space left on
  // device"); empty when nothing more than the number is known.
  std::string cause;
  // The file the failed operation concerns, as the file layer found it
  // (the one a rename moves); empty for a failure of no one file.
  std::string path = {};
};

[[noreturn]] void fail(int number);
[[noreturn]] void fail(int number, std::string cause);
[[noreturn]] void fail_on(const std::string& path, int number, std::string cause);

// The message of the error table, "Unprintable error" for a number it lacks.
std::string error_message(int number);

// Puts where the failure happened before its cause ("line 5 of kestrin.cfg:
// write record 1 of scr.(x): ..."), for a failure met inside a larger step.
void place_cause(RunError& error, const std::string& where);

// The cause as the sysop is shown it, with the number after it ("... (error
// 61)"); the number's message stands in for a cause that is not known.
std::string shown_cause(const RunError& error);

// The error table: each error's name, number and message. The err::
// constants, error_message and error_count all follow from it.
// clang-format off
#define KESTRIN_ERRORS(ERROR)                                    \
  ERROR(illegal_function_call, 5, "Illegal function call")       \
  ERROR(out_of_memory, 7, "Out of memory")                       \
  ERROR(bad_file_name_or_number, 52, "Bad file name or number")  \
  ERROR(file_not_found, 53, "File not found")                    \
  ERROR(bad_file_mode, 54, "Bad file mode")                      \
  ERROR(file_already_open, 55, "File already open")              \
  ERROR(device_io_error, 57, "Device I/O error")                 \
  ERROR(file_already_exists, 58, "File already exists")          \
  ERROR(bad_record_length, 59, "Bad record length")              \
  ERROR(disk_full, 61, "Disk full")                              \
  ERROR(input_past_end, 62, "Input past end of file")            \
  ERROR(bad_record_number, 63, "Bad record number")              \
  ERROR(bad_file_name, 64, "Bad file name")                      \
  ERROR(too_many_files, 67, "Too many files")                    \
  /* A FIFO, a device or a socket where the program reads a file. */ \
  ERROR(device_unavailable, 68, "Device unavailable")            \
  ERROR(permission_denied, 70, "Permission denied")              \
  ERROR(rename_across_disks, 74, "Rename across disks")          \
  ERROR(path_file_access_error, 75, "Path/File access error")    \
  ERROR(path_not_found, 76, "Path not found")
// clang-format on

namespace err {
#define KESTRIN_ERROR_NUMBER(name, number, message) constexpr int name = number;
KESTRIN_ERRORS(KESTRIN_ERROR_NUMBER)
#undef KESTRIN_ERROR_NUMBER
}  // namespace err

#define KESTRIN_ERROR_ONE(name, number, message) +1
// How many numbers the table gives a message.
constexpr int error_count = 0 KESTRIN_ERRORS(KESTRIN_ERROR_ONE);
#undef KESTRIN_ERROR_ONE

}  // namespace kestrin
