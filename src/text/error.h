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
};

[[noreturn]] void fail(int number);
[[noreturn]] void fail(int number, std::string cause);

// The message of the error table, "Unprintable error" for a number it lacks.
std::string error_message(int number);

// Puts where the failure happened before its cause ("line 5 of kestrin.cfg:
// write record 1 of scr.(x): ..."), for a failure met inside a larger step.
void place_cause(RunError& error, const std::string& where);

// The cause as the sysop is shown it, with the number after it ("... (error
// 61)"); the number's message stands in for a cause that is not known.
std::string shown_cause(const RunError& error);

namespace err {
constexpr int illegal_function_call = 5;
constexpr int out_of_memory = 7;
constexpr int bad_file_name_or_number = 52;
constexpr int file_not_found = 53;
constexpr int bad_file_mode = 54;
constexpr int file_already_open = 55;
constexpr int device_io_error = 57;
constexpr int file_already_exists = 58;
constexpr int bad_record_length = 59;
constexpr int disk_full = 61;
constexpr int input_past_end = 62;
constexpr int bad_record_number = 63;
constexpr int bad_file_name = 64;
constexpr int too_many_files = 67;
// A FIFO, a device or a socket where the program reads a file.
constexpr int device_unavailable = 68;
constexpr int permission_denied = 70;
constexpr int rename_across_disks = 74;
constexpr int path_file_access_error = 75;
constexpr int path_not_found = 76;
}  // namespace err

}  // namespace kestrin
