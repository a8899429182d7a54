/*
 * Stamps the log, finds its last session start for a task and builds that session's mark from its
 * position, its task and checksums of the log's path and start line. scan_log takes over position
 * and mark only while the log's stamp is unchanged, and otherwise searches again.
 */
#include "capture/last_session.h"

#include <algorithm>

#include "capture/log_search.h"
#include "files/file_names.h"
#include "files/record_access.h"
#include "text/checksum.h"
#include "text/error.h"

namespace kestrin {

namespace {

constexpr long line_before_marker = 64;
constexpr long line_from_marker = 192;

}  // namespace

SessionMark mark_of_session(FileTable& files, const Text& log_file_name, FileId log, long length,
                            long session_start) {
  // Positions count from 1, offsets in bytes from 0: a session_start of 100 gives start 36, an end
  // of at most 291 and marker 64.
  const long start = std::max(1L, session_start - line_before_marker);
  const long end = std::min(length, session_start + line_from_marker - 1);
  seek_byte(files, log, start);
  const Text bytes = read_block(files, log, end - start + 1);
  const size_t marker = static_cast<size_t>(session_start - start);
  const size_t before = bytes.find_last_of("\r\n", marker == 0 ? 0 : marker - 1);
  const size_t from = marker == 0 || before == Text::npos ? 0 : before + 1;
  const size_t to = std::min(bytes.find_first_of("\r\n", marker), bytes.size());
  const Text line = bytes.substr(from, to - from);
  return {checksum_text(canonical_path_in(files, log_file_name)), session_start,
          checksum_text(line),
          task_of_session_start(std::string_view(bytes).substr(marker))};
}

LastSession look_at_last_session(FileTable& files, const Text& log_file_name, int task) {
  LastSession last;
  last.task = task;
  // One resolution of the name serves the stamp and the opening.
  const ResolvedName found = resolve_name(disk_of(files), log_file_name);
  // Stamped before the search, so that a log written to meanwhile no longer matches this stamp in
  // the scan.
  last.log = stamp_of(disk_of(files), found);
  if (!last.log.exists) return last;
  const FileId log = open_binary_for_reading(files, log_file_name, found);
  const long length = length_at_opening(files, log);
  if (length > 0) {
    last.position = find_last_session_start(files, log, length, task);
    if (last.position != 0) {
      last.mark = mark_of_session(files, log_file_name, log, length, last.position);
    }
  }
  close(files, log);
  // False for an empty log; true with position 0 means the search found no marker.
  last.looked = length > 0;
  return last;
}

}  // namespace kestrin
