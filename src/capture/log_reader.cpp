/*
 * Serves reads of the log from one buffered window, refilled from the asked position when it does
 * not cover the whole read. The views returned point into that window, so a later read that
 * refills it invalidates them.
 */
#include "capture/log_reader.h"

#include <algorithm>

#include "files/record_access.h"
#include "text/error.h"

namespace kestrin {

namespace {

bool window_holds(const LogReader& r, long p, long n) {
  return p >= r.window_start && p + n <= r.window_start + r.window_bytes;
}

void fill_window(LogReader& r, long p) {
  seek_byte(r.files, r.file, p);
  r.window = read_block(r.files, r.file, log_window_size);
  r.window_start = p;
  // The file position after the read, less the bytes before p, counts what the log really gave.
  r.window_bytes = byte_position(r.files, r.file) - (p - 1);
}

}  // namespace

std::string_view read_log_bytes(LogReader& reader, long p, long n, long length) {
  if (p < 1) fail(err::bad_record_number);  // as positioning there would
  // With length 100, p 91 and n 90 this is 10; with p 101 it is 0.
  const long wanted = std::clamp(length - p + 1, 0L, n);
  if (!window_holds(reader, p, wanted)) fill_window(reader, p);
  // A log that shrank since its length was taken gives what is left of it.
  const long available = reader.window_start + reader.window_bytes - p;
  const long got = std::clamp(available, 0L, wanted);
  return std::string_view(reader.window)
      .substr(static_cast<size_t>(p - reader.window_start), static_cast<size_t>(got));
}

long log_bytes_held(const LogReader& reader, long p) {
  const long end = reader.window_start + reader.window_bytes;
  return p >= reader.window_start && p < end ? end - p : 0;
}

}  // namespace kestrin
