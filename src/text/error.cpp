#include "text/error.h"

#include <utility>

namespace kestrin {

void fail(int number) { throw RunError{number, {}}; }

void fail(int number, std::string cause) { throw RunError{number, std::move(cause)}; }

void place_cause(RunError& error, const std::string& where) {
  error.cause = where + ": " + (error.cause.empty() ? error_message(error.number) : error.cause);
}

std::string shown_cause(const RunError& error) {
  const std::string cause = error.cause.empty() ? error_message(error.number) : error.cause;
  return cause + " (error " + std::to_string(error.number) + ")";
}

std::string error_message(int number) {
  switch (number) {
    case err::illegal_function_call:
      return "Illegal function call";
    case err::out_of_memory:
      return "Out of memory";
    case err::bad_file_name_or_number:
      return "Bad file name or number";
    case err::file_not_found:
      return "File not found";
    case err::bad_file_mode:
      return "Bad file mode";
    case err::file_already_open:
      return "File already open";
    case err::device_io_error:
      return "Device I/O error";
    case err::file_already_exists:
      return "File already exists";
    case err::bad_record_length:
      return "Bad record length";
    case err::disk_full:
      return "Disk full";
    case err::input_past_end:
      return "Input past end of file";
    case err::bad_record_number:
      return "Bad record number";
    case err::bad_file_name:
      return "Bad file name";
    case err::too_many_files:
      return "Too many files";
    case err::device_unavailable:
      return "Device unavailable";
    case err::permission_denied:
      return "Permission denied";
    case err::rename_across_disks:
      return "Rename across disks";
    case err::path_file_access_error:
      return "Path/File access error";
    case err::path_not_found:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

}  // namespace kestrin
