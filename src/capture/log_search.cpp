#include "capture/log_search.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace kestrin {

namespace {

constexpr long search_block_size = max_text_length;  // the most one read takes
constexpr std::string_view marker{" MAX  Begin, "};
// Consecutive blocks share one byte less than a marker.
constexpr long shared_bytes = static_cast<long>(marker.size()) - 1;

// Offset of the last marker in the bytes, npos when there is none. Markers
// are rare, so searching forwards with skips and keeping the last one found
// is quicker than a byte-by-byte search from the end.
size_t last_marker_in(std::string_view bytes) {
  static const std::boyer_moore_horspool_searcher searcher(marker.begin(), marker.end());
  size_t last = std::string_view::npos;
  auto from = bytes.begin();
  for (;;) {
    const auto found = std::search(from, bytes.end(), searcher);
    if (found == bytes.end()) return last;
    last = static_cast<size_t>(found - bytes.begin());
    from = found + 1;
  }
}

}  // namespace

long find_last_session_start(FileTable& files, FileId log, long length) {
  long end = length;  // last position of the next block
  for (;;) {
    const long start = std::max(1L, end - search_block_size + 1);
    seek_byte(files, log, start);
    const Text block = read_block(files, log, end - start + 1);
    const long got = byte_position(files, log) - (start - 1);
    const size_t at = last_marker_in(std::string_view(block).substr(0, static_cast<size_t>(got)));
    if (at != std::string_view::npos) return start + static_cast<long>(at);
    if (start == 1) return 0;
    end = start + shared_bytes - 1;
  }
}

}  // namespace kestrin
