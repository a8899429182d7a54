// The listing memory's records as the data file holds them: what is written
// is what is read back, and a record that is not as its writer writes it
// is no session, or, for the first record, no memory.
#include "core/listing_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/record_access.h"
#include "support/state_run.h"

namespace kestrin {
namespace {

const Text log_key = "00000000000000a1";
const Text line_key = "00000000000000b1";

// The memory read back from a data file whose records 11 on hold these texts.
ListingMemory read_back(const std::vector<Text>& records) {
  testing::TestRun t;
  std::vector<std::string> texts(10, "");
  texts.insert(texts.end(), records.begin(), records.end());
  t.dir.write("kestrin.dat", testing::record_file_bytes(texts));
  const FileId data = open_record_file(t.files, "kestrin.dat");
  for (int n = 1; n <= 10; ++n) read_record_text(t.files, data);
  ListingMemory memory = read_listing(t.files, data);
  close(t.files, data);
  return memory;
}

TEST(ListingMemory, EverySessionWrittenIsReadBackAsItWas) {
  ListingMemory memory;
  memory.effects = {"bulletin 0123456789abcdef 888 fedcba9876543210", "a kind to come"};
  memory.sessions = {
      {log_key, 195, line_key, 1},
      {"00000000000000a2", 1, line_key, 0},
      {"00000000000000a3", 999999999999999999L, line_key, most_task},
      {"00000000000000a4", 7, line_key},  // an older version's, of whichever node
  };
  const ListingMemory back = read_back(listing_records(memory));
  EXPECT_EQ(back.sessions, memory.sessions);
  EXPECT_EQ(back.effects, memory.effects);
}

TEST(ListingMemory, ASessionRecordNotAsItsWriterWritesItIsNoSession) {
  const Text records[] = {
      log_key + " 195 " + line_key + " 256",  // no task Maximus numbers
      log_key + " 195 " + line_key + " 01",
      log_key + " 195 " + line_key + " -1",
      log_key + " 0 " + line_key,
      log_key + " 0195 " + line_key,
      log_key + " 1000000000000000000 " + line_key,
      log_key + " 195",
      log_key + " 195 " + line_key + " 1 1",
      log_key + " 195 00000000000000B1",
      log_key + " 195 0000000000000b1",
      "a1 195 " + line_key,
      log_key + "  195 " + line_key,
      log_key + " 195 " + line_key + " ",
      " " + log_key + " 195 " + line_key,
      log_key + "\t195 " + line_key,
  };
  for (const Text& record : records) {
    EXPECT_TRUE(read_back({"KESTRIN-LISTED 1 0 1", record}).sessions.empty()) << record;
  }
  EXPECT_EQ(read_back({"KESTRIN-LISTED 1 0 1", log_key + " 195 " + line_key + " 1"}).sessions,
            (std::vector<SessionMark>{{log_key, 195, line_key, 1}}));
}

// A session that listed nobody is remembered as examined, with its mark; a
// record of a version before the mark, which remembered listed sessions
// only, reads as listed.
TEST(ListingMemory, TheMarkOfASessionThatListedNobodyIsReadBack) {
  ListingMemory memory;
  memory.sessions = {{log_key, 195, line_key, 1, false},
                     {"00000000000000a2", 629, line_key, 0, true},
                     {"00000000000000a3", 7, line_key, most_task, false}};
  EXPECT_EQ(listing_records(memory)[1], log_key + " 195 " + line_key + " 1 -");
  EXPECT_EQ(read_back(listing_records(memory)).sessions, memory.sessions);
  const std::vector<SessionMark> older =
      read_back({"KESTRIN-LISTED 1 0 2", log_key + " 195 " + line_key + " 1",
                 "00000000000000a2 7 " + line_key})
          .sessions;
  ASSERT_EQ(older.size(), 2u);
  EXPECT_TRUE(older[0].listed);
  EXPECT_TRUE(older[1].listed);
  for (const Text& record : {log_key + " 195 " + line_key + " 1 x",
                             log_key + " 195 " + line_key + " 1 --",
                             log_key + " 195 " + line_key + " 1  -",
                             log_key + " 195 " + line_key + " 1 - ",
                             log_key + " 195 " + line_key + " -"}) {
    EXPECT_TRUE(read_back({"KESTRIN-LISTED 1 0 1", record}).sessions.empty()) << record;
  }
}

TEST(ListingMemory, AFirstRecordNotAsItsWriterWritesItIsNoMemory) {
  const Text headers[] = {
      "KESTRIN-LISTED 1 0 01",  "KESTRIN-LISTED 1 00 1",  "KESTRIN-LISTED  1 0 1",
      "KESTRIN-LISTED 1 0 1 ", "KESTRIN-LISTED 1 0 1 0", "KESTRIN-LISTED 01 0 1",
      "kestrin-listed 1 0 1",
  };
  for (const Text& header : headers) {
    EXPECT_TRUE(read_back({header, log_key + " 195 " + line_key}).sessions.empty()) << header;
  }
}

}  // namespace
}  // namespace kestrin
