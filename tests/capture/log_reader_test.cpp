/*
 * Checks that read_log_bytes returns the right bytes of a log longer than its window, wherever the
 * reads jump. Positions count from 1, and the caller passes the log's length with each read. The
 * fixture writes a log of known letters and opens it; each test must then put the open file into
 * the reader.
 */
#include "capture/log_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

class LogReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Neighbouring bytes differ, so a read that is off by one gives other text.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
    t.dir.write("max.log", bytes);
    file = open_binary(t.files, "max.log");
  }
  void TearDown() override { close_all(t.files); }

  testing::TestRun t;
  std::string bytes = std::string(3 * log_window_size + 500, ' ');
  FileId file = no_file;
  // Initialised while file is still no_file, and after t and file, which it uses; keep it declared
  // below them.
  LogReader reader{t.files, file, {}, 1, 0};
};

TEST_F(LogReaderTest, EveryReadGivesTheBytesAtItsPositionUpToTheEnd) {
  const long length = static_cast<long>(bytes.size());
  reader.file = file;
  // Forwards by line-sized steps, back again, and across the window's end.
  for (long p :
       {1L, 2L, 91L, log_window_size - 30, log_window_size, log_window_size + 1,
        2 * log_window_size + 5, 40L, length - 89, length - 50, length, length + 1, length + 100}) {
    // At length - 50 this leaves 51 bytes, at length one, beyond it none.
    const long expected_size = std::clamp(length - p + 1, 0L, 90L);
    const std::string_view got = read_log_bytes(reader, p, 90, length);
    EXPECT_EQ(std::string(got), bytes.substr(std::min<size_t>(p - 1, bytes.size()),
                                             static_cast<size_t>(expected_size)))
        << p;
  }
}

TEST_F(LogReaderTest, BytesAddedAfterAReadAreSeenOnceTheLengthGrows) {
  reader.file = file;
  const long length = static_cast<long>(bytes.size());
  EXPECT_EQ(read_log_bytes(reader, length - 9, 90, length).size(), 10u);
  std::ofstream(t.dir.file("max.log"), std::ios::app) << "+ more";
  // The start was read before, so bytes kept from then must not hide the six new ones.
  EXPECT_EQ(std::string(read_log_bytes(reader, length - 9, 90, length + 6)),
            bytes.substr(length - 10) + "+ more");
}

TEST_F(LogReaderTest, PositionBeforeTheLogFailsAsPositioningThereDoes) {
  reader.file = file;
  try {
    read_log_bytes(reader, 0, 90, static_cast<long>(bytes.size()));
    ADD_FAILURE() << "no failure";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number, err::bad_record_number);
  }
}

}  // namespace
}  // namespace kestrin
