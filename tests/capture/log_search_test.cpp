/*
 * Checks that the search gives the position, counted from 1, of the last marker in a log, or 0
 * when no whole marker is there. Each case writes its text to a log file in a fresh test run and
 * searches its full length, with markers placed around the block borders.
 */
#include "capture/log_search.h"

#include <gtest/gtest.h>

#include "files/record_access.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

// Thirteen bytes with a blank at both ends, so two markers can share one: the second then starts
// at 13.
const std::string marker = " MAX  Begin, ";

// The log's bytes with a marker put at each of the positions (from 1).
std::string log_with_markers(size_t length, std::initializer_list<size_t> positions) {
  std::string log(length, 'x');
  for (size_t i = 0; i < length; i += 60) log[i] = '\n';
  // Put in after the line ends, so that none of them breaks a marker.
  for (size_t p : positions) log.replace(p - 1, marker.size(), marker);
  return log;
}

long search(testing::TestRun& t, const std::string& log) {
  t.dir.write("max.log", log);
  const FileId file = open_binary(t.files, "max.log");
  const long found = find_last_session_start(t.files, file, file_length(t.files, file));
  close(t.files, file);
  return found;
}

TEST(LogSearch, FindsTheLastMarkerOfTheWholeLog) {
  // In a log of 2 * block bytes the last block starts at block + 1; a marker at block - 5 runs to
  // block + 7, across that border.
  constexpr size_t block = max_text_length;
  struct Case {
    const char* what;
    std::string log;
    long found;
  } cases[] = {
      {"marker alone", marker, 1},
      {"marker cut short", marker.substr(0, 12), 0},
      {"no marker over many blocks", log_with_markers(3 * block + 77, {}), 0},
      {"only marker at the start", log_with_markers(3 * block + 77, {1}), 1},
      {"marker ending the log", log_with_markers(1000, {100, 1000 - 12}), 1000 - 12},
      {"two in one block", log_with_markers(1000, {100, 400}), 400},
      {"markers that share a blank", " MAX  Begin, MAX  Begin, x", 13},
      // Across the start of the last block: lies whole in the one before it.
      {"across a block boundary", log_with_markers(2 * block, {100, 2 * block - block + 1 - 6}),
       block + 1 - 6},
      {"in the bytes blocks share", log_with_markers(2 * block, {100, 2 * block - block + 1}),
       block + 1},
      {"earlier block", log_with_markers(3 * block, {5000, 70000}), 70000},
  };
  for (const Case& c : cases) {
    testing::TestRun t;
    EXPECT_EQ(search(t, c.log), c.found) << c.what;
  }
}

}  // namespace
}  // namespace kestrin
