// Reads of the log at explicit positions, served from a window of the file
// so that walking a session line by line costs one system read per window,
// not one per line. Every read yields the bytes a direct read at that
// position would, and stops where the log ends.
#pragma once

#include <string_view>

#include "files/files.h"

namespace kestrin {

// The largest block one read of the file layer takes.
constexpr long log_window_size = max_text_length;

struct LogReader {
  FileTable& files;
  FileId file;
  Text window;            // bytes of the log from window_start on
  long window_start = 1;  // position of window[0]
  long window_bytes = 0;  // how many of window's bytes the log really held
};

// The bytes at positions p to p + n - 1 (n at most log_window_size), fewer
// when the log of the given length ends first; empty when p lies beyond it.
std::string_view read_log_bytes(LogReader& reader, long p, long n, long length);

// How many bytes from p on a read may take without reading the file again.
long log_bytes_held(const LogReader& reader, long p);

}  // namespace kestrin
