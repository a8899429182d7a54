#include "core/data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/configuration.h"
#include "core/listing_memory.h"
#include "core/messages.h"
#include "core/traps.h"
#include "support/state_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::record_file_bytes;
using testing::record_texts;

const char* const today = "03-14-1994";  // TestRun's pinned day

// A run with the list files of three Screen files and two Format files, as
// the configuration leaves them.
struct ListedRun {
  // The list files are written directly, so no configuration has to be read. The counts must agree
  // with them, because the rotation wraps on the counts and not on the size of the files.
  ListedRun() {
    t.dir.write("scr.(x)", record_file_bytes({"day1.scr", "day2.scr", "day3.scr"}));
    t.dir.write("for.(x)", record_file_bytes({"fmt1.for", "fmt2.for"}));
    t.run.settings.screen_count = 3;
    t.run.settings.format_count = 2;
    t.run.settings.ou = "bulletin";
  }

  // Fewer than ten records are allowed; the rotation cases store four and leave out the totals.
  void store(const std::vector<std::string>& records) {
    t.dir.write("kestrin.dat", record_file_bytes(records));
  }

  // load_variables under its trap: the exit status of a stop, -1 otherwise.
  int load() {
    return testing::run_step(
        t.run, [&] { load_variables(t.context, t.run.settings, t.names, t.run.variables); });
  }

  testing::TestRun t;
};

TEST(DataFile, FirstRunEverStartsBothRotationsAtTheirFirstFile) {
  ListedRun f;
  testing::TestRun& t = f.t;
  EXPECT_EQ(f.load(), -1);
  EXPECT_EQ(t.run.variables.last_run_date, "");
  EXPECT_EQ(t.run.variables.last_screen_file, "");
  EXPECT_EQ(t.run.variables.screen_index, " 1");
  EXPECT_EQ(t.run.variables.format_index, " 1");
  EXPECT_EQ(t.names.screen_file_name, "day1.scr");
  EXPECT_EQ(t.names.format_file_name, "fmt1.for");
  EXPECT_EQ(t.run.variables.totals.minutes, 0.0f);
  EXPECT_EQ(t.names.output_file_name, "bulletin.mec");
  EXPECT_EQ(t.names.compiled_file_name, "bulletin.bbs");
  EXPECT_FALSE(t.dir.exists("kestrin.dat")) << "the run's commit makes it, the load does not";
}

TEST(DataFile, SameDayKeepsTheIndexesAndReadsTheTotals) {
  ListedRun f;
  testing::TestRun& t = f.t;
  f.store({today, "day2.scr", " 2", " 1", " 12.5", " 3", " 4", " 5", " 6", " 70"});
  EXPECT_EQ(f.load(), -1);
  EXPECT_EQ(t.run.variables.last_screen_file, "day2.scr");
  EXPECT_EQ(t.names.screen_file_name, "day2.scr");
  EXPECT_EQ(t.names.format_file_name, "fmt1.for");
  EXPECT_EQ(t.run.variables.totals.kilobytes_downloaded, 12.5f);
  EXPECT_EQ(t.run.variables.totals.kilobytes_downloaded_text, " 12.5");
  EXPECT_EQ(t.run.variables.totals.kilobytes_uploaded, 3.0f);
  EXPECT_EQ(t.run.variables.totals.minutes, 70.0f);
}

// One stored state and the picks it must lead to. Where `screen` is null the load must stop, and
// the fields after it are not looked at.
struct IndexCase {
  const char* date;  // record 1
  const char* screen_index;
  const char* format_index;
  const char* screen;  // the picked files, or nullptr for "Bad data file specified."
  const char* format;
  // The exact text matters: a computed index has a leading blank, as in " 2", while one replaced
  // by the wrap or for being unusable is a plain "1".
  const char* screen_index_after;
};

TEST(DataFile, RotationIndexes) {
  const IndexCase cases[] = {
      // A new day: each index takes one step and wraps on its own list.
      {"03-13-1994", " 1", " 1", "day2.scr", "fmt2.for", " 2"},
      {"03-13-1994", " 2", " 2", "day3.scr", "fmt1.for", " 3"},
      {"03-13-1994", " 3", "1", "day1.scr", "fmt2.for", "1"},
      // Any other date is a new day too, also an earlier one.
      {"03-15-1994", " 1", " 1", "day2.scr", "fmt2.for", " 2"},
      // One and a half rounds to record 2, two and a half to even.
      {today, "1.5", " 1", "day2.scr", "fmt1.for", "1.5"},
      {"03-13-1994", "1.5", " 1", "day2.scr", "fmt2.for", " 2.5"},
      {"03-13-1994", "0.4", " 1", "day1.scr", "fmt2.for", " 1.4"},
      // 0, an empty or non-numeric index becomes "1".
      {today, "0", "", "day1.scr", "fmt1.for", "1"},
      {today, "abc", " 1", "day1.scr", "fmt1.for", "1"},
      {today, " 7", " 1", "day1.scr", "fmt1.for", "1"},
      // An index that rounds to a record number below 1 cannot pick a file.
      {today, "0.4", " 1", nullptr, nullptr, ""},
      {today, "-3", " 1", nullptr, nullptr, ""},
      {today, " 1", "-1", nullptr, nullptr, ""},
  };
  for (const IndexCase& c : cases) {
    ListedRun fresh;
    fresh.store({c.date, "", c.screen_index, c.format_index});
    SCOPED_TRACE(std::string(c.date) + " [" + c.screen_index + "] [" + c.format_index + "]");
    if (c.screen == nullptr) {
      EXPECT_EQ(fresh.load(), 1);
      EXPECT_EQ(testing::status_line(fresh.t.console), msg::bad_data_file);
      EXPECT_EQ(testing::file_line(fresh.t.console), "KESTRIN.DAT");
      continue;
    }
    EXPECT_EQ(fresh.load(), -1);
    EXPECT_EQ(fresh.t.names.screen_file_name, c.screen);
    EXPECT_EQ(fresh.t.names.format_file_name, c.format);
    EXPECT_EQ(fresh.t.run.variables.screen_index, c.screen_index_after);
  }
}

TEST(DataFile, WithoutScreenStatementsTheIndexStaysAtOne) {
  ListedRun f;
  testing::TestRun& t = f.t;
  // The step makes 2, which is past a list of 0, so the wrap gives "1". The index therefore never
  // grows from day to day without a list.
  t.run.settings.screen_count = 0;
  f.store({"03-13-1994", "", " 1", " 1"});
  EXPECT_EQ(f.load(), -1);
  EXPECT_EQ(t.run.variables.screen_index, "1");
}

TEST(DataFile, FormatFileNamedAfterTheScreenFile) {
  ListedRun f;
  testing::TestRun& t = f.t;
  const std::pair<const char*, const char*> cases[] = {
      {"c:\\bbs\\day1.scr", "c:\\bbs\\day1.for"},
      {"x.scr", "x.for"},
      {"abcd", ".for"},
  };
  for (const auto& [screen, format] : cases) {
    ListedRun fresh;
    fresh.t.dir.write("scr.(x)", record_file_bytes({screen}));
    fresh.t.dir.write("for.(x)", record_file_bytes({"....for"}));
    EXPECT_EQ(fresh.load(), -1) << screen;
    EXPECT_EQ(fresh.t.names.format_file_name, format);
  }
  // A name too short to lose its ".scr" cannot give one.
  t.dir.write("scr.(x)", record_file_bytes({"abc"}));
  t.dir.write("for.(x)", record_file_bytes({"....for"}));
  EXPECT_EQ(f.load(), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::bad_data_file);
}

TEST(DataFile, DataFileThatCannotBeOpenedStopsWithItsName) {
  ListedRun f;
  testing::TestRun& t = f.t;
  t.names.data_file_name = "nodir\\state.dat";
  EXPECT_EQ(f.load(), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::bad_data_file);
  EXPECT_EQ(testing::file_line(t.console), "NODIR\\STATE.DAT");
  EXPECT_EQ(t.console.row, 6);
  EXPECT_EQ(t.console.column, 11);
}

TEST(DataFile, SaveWritesTheTenRecordsByteForByte) {
  ListedRun f;
  testing::TestRun& t = f.t;
  t.run.variables.last_run_date = today;
  t.names.screen_file_name = "day2.scr";
  t.run.variables.screen_index = " 2";
  t.run.variables.format_index = "1";
  t.run.variables.totals.kilobytes_downloaded = 12.5f;
  t.run.variables.totals.kilobytes_uploaded = 0.25f;
  t.run.variables.totals.files_downloaded = 3;
  t.run.variables.totals.files_uploaded = 10000000;
  t.run.variables.totals.messages = -1;
  t.run.variables.totals.minutes = 0;
  save_variables(t.context, t.names, t.run.variables);
  const std::vector<std::string> records = {today,  "day2.scr", " 2",     "1",  " 12.5",
                                            " .25", " 3",       " 1E+07", "-1", " 0"};
  EXPECT_EQ(t.dir.read("kestrin.dat"), record_file_bytes(records));
  EXPECT_EQ(t.run.variables.totals.files_uploaded_text, " 1E+07");
}

TEST(DataFile, SaveKeepsTheBytesItDoesNotWriteAndNeverShortens) {
  ListedRun f;
  testing::TestRun& t = f.t;
  // Longer texts and an eleventh record from before stay where they are not
  // overwritten: the new file is the old one's bytes with the records
  // written over them, as writing them in place left it.
  const std::string before =
      record_file_bytes({"an older and longer date text", "old.scr", " 99", " 99", " 1", " 2", " 3",
                         " 4", " 5", " 6", "eleventh"});
  t.dir.write("kestrin.dat", before);
  t.run.variables.last_run_date = today;
  save_variables(t.context, t.names, t.run.variables);
  const std::string after = t.dir.read("kestrin.dat");
  EXPECT_EQ(after,
            record_file_bytes({today, "", "", "", " 0", " 0", " 0", " 0", " 0", " 0"}, before));
  EXPECT_EQ(record_texts(after, 11)[10], "eleventh");
}

TEST(DataFile, SaveClosesEveryFileOfTheProgram) {
  ListedRun f;
  testing::TestRun& t = f.t;
  const FileId other = open_record_file(t.files, "scr.(x)");
  ASSERT_TRUE(is_open(t.files, other));
  save_variables(t.context, t.names, t.run.variables);
  EXPECT_FALSE(is_open(t.files, other));
}

TEST(DataFile, SavedVariablesLoadBackOnTheSameDay) {
  ListedRun f;
  testing::TestRun& t = f.t;
  t.run.variables.last_run_date = today;
  t.names.screen_file_name = "day3.scr";
  t.run.variables.screen_index = " 3";
  t.run.variables.format_index = " 2";
  t.run.variables.totals.messages = 7;
  save_variables(t.context, t.names, t.run.variables);

  auto next = testing::next_run(t);
  next->settings.screen_count = 3;
  next->settings.format_count = 2;
  EXPECT_EQ(
      testing::run_step(
          *next,
          [&] { load_variables(next->context, next->settings, next->names, next->variables); }),
      -1);
  EXPECT_EQ(next->variables.last_screen_file, "day3.scr");
  EXPECT_EQ(next->names.screen_file_name, "day3.scr");
  EXPECT_EQ(next->names.format_file_name, "fmt2.for");
  EXPECT_EQ(next->variables.totals.messages, 7.0f);
}

ListingMemory memory_of_two_logs() {
  ListingMemory memory;
  memory.sessions = {{"00000000000000a1", 391, "00000000000000b1", 2},
                     {"00000000000000a2", 7, "00000000000000b2"}};
  memory.effects = {"bulletin 0123456789abcdef 888 fedcba9876543210"};
  return memory;
}

// Records 11 on keep what makes a call count once; readers of the first
// ten see the file as an older version writes it.
TEST(DataFile, ListingMemoryFollowsTheTenRecordsAndLoadsBack) {
  ListedRun f;
  testing::TestRun& t = f.t;
  t.run.variables.last_run_date = today;
  t.names.screen_file_name = "day1.scr";
  t.run.variables.listing = memory_of_two_logs();
  save_variables(t.context, t.names, t.run.variables);
  const std::string bytes = t.dir.read("kestrin.dat");
  EXPECT_EQ(record_texts(bytes, 14)[10], "KESTRIN-LISTED 1 1 2");
  EXPECT_EQ(record_texts(bytes, 14)[11], "bulletin 0123456789abcdef 888 fedcba9876543210");
  EXPECT_EQ(record_texts(bytes, 14)[12], "00000000000000a1 391 00000000000000b1 2");
  EXPECT_EQ(record_texts(bytes, 14)[13], "00000000000000a2 7 00000000000000b2");
  EXPECT_EQ(bytes.substr(0, 9 * 128 + 4),
            record_file_bytes({today, "day1.scr", "", "", " 0", " 0", " 0", " 0", " 0", " 0"}));

  auto next = testing::next_run(t);
  next->settings = t.run.settings;
  ASSERT_EQ(
      testing::run_step(
          *next,
          [&] { load_variables(next->context, next->settings, next->names, next->variables); }),
      -1);
  EXPECT_EQ(next->variables.listing.sessions, memory_of_two_logs().sessions);
  EXPECT_EQ(next->variables.listing.effects, memory_of_two_logs().effects);
}

// Nodes that share one log each keep the last session of theirs; a session
// remembered by an older version, which kept no node, is one of any node.
TEST(DataFile, EachNodeOfASharedLogKeepsItsOwnLastSession) {
  const Text log = "00000000000000a1";
  ListingMemory memory;
  memory.sessions = {{log, 100, "00000000000000b0"}};  // an older version's
  remember_listed(memory, {log, 500, "00000000000000b1", 1});
  remember_listed(memory, {log, 900, "00000000000000b2", 2});
  ASSERT_EQ(memory.sessions.size(), 2u);
  EXPECT_TRUE(listed_already(memory, {log, 500, "00000000000000b1", 1}));
  EXPECT_TRUE(listed_already(memory, {log, 900, "00000000000000b2", 2}));
  EXPECT_FALSE(listed_already(memory, {log, 100, "00000000000000b0", 1}));
  remember_listed(memory, {log, 1300, "00000000000000b3", 1});
  EXPECT_FALSE(listed_already(memory, {log, 500, "00000000000000b1", 1}));
  EXPECT_TRUE(listed_already(memory, {log, 900, "00000000000000b2", 2}));
  // The session an older version listed counts as listed, whatever node it was.
  ListingMemory old;
  old.sessions = {{log, 100, "00000000000000b0"}};
  EXPECT_TRUE(listed_already(old, {log, 100, "00000000000000b0", 3}));
}

// A data file of an older version, or one whose bytes past the tenth record
// are another program's, remembers no session; a board that listed nobody
// keeps its ten records alone.
TEST(DataFile, RecordsPastTheTenthThatAreNotTheMemoryReadAsNone) {
  const std::vector<std::vector<std::string>> files = {
      {today, "day1.scr", " 1", " 1", " 0", " 0", " 0", " 0", " 0", " 0"},
      {today, "day1.scr", " 1", " 1", " 0", " 0", " 0", " 0", " 0", " 0", "notes of the sysop"},
      {today, "day1.scr", " 1", " 1", " 0", " 0", " 0", " 0", " 0", " 0", "KESTRIN-LISTED 2 0 0"},
      {today, "day1.scr", " 1", " 1", " 0", " 0", " 0", " 0", " 0", " 0", "KESTRIN-LISTED 1 0 1",
       "not a session"},
  };
  for (const auto& records : files) {
    ListedRun f;
    f.store(records);
    EXPECT_EQ(f.load(), -1) << records.back();
    EXPECT_TRUE(f.t.run.variables.listing.sessions.empty()) << records.back();
  }
  ListedRun junk;  // a length that fits no record
  junk.store({today, "day1.scr", " 1", " 1", " 0", " 0", " 0", " 0", " 0", " 0"});
  std::string bytes = junk.t.dir.read("kestrin.dat");
  bytes.resize(10 * 128, '\0');
  bytes += "\xff\xff";
  junk.t.dir.write("kestrin.dat", bytes);
  EXPECT_EQ(junk.load(), -1);
  EXPECT_TRUE(junk.t.run.variables.listing.sessions.empty());

  ListedRun nobody;
  nobody.t.run.variables.last_run_date = today;
  save_variables(nobody.t.context, nobody.t.names, nobody.t.run.variables);
  EXPECT_EQ(nobody.t.dir.read("kestrin.dat").size(), 9 * 128 + 2 + 2u);
}

// The memory is written over records 11 on; what lies past it is carried
// over byte for byte.
TEST(DataFile, BytesPastTheRecordsUsedAreCarriedOver) {
  ListedRun f;
  testing::TestRun& t = f.t;
  std::string before = record_file_bytes({today, "day1.scr"});
  before.resize(20 * 128, '\0');
  before += "far past: another program's bytes";
  t.dir.write("kestrin.dat", before);
  t.run.variables.listing = memory_of_two_logs();
  save_variables(t.context, t.names, t.run.variables);
  const std::string after = t.dir.read("kestrin.dat");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(14 * 128), before.substr(14 * 128));
}

// The new data file takes the old one's place in one step, with its mode;
// a link at the data file's name is replaced too, and what it points at is
// never written.
TEST(DataFile, SaveReplacesTheFileWholeAndALinkInItsPlace) {
  ListedRun f;
  testing::TestRun& t = f.t;
  f.store({"03-13-1994"});
  ::chmod(t.dir.file("kestrin.dat").c_str(), 0640);
  struct stat old_file {};
  ASSERT_EQ(::stat(t.dir.file("kestrin.dat").c_str(), &old_file), 0);
  t.run.variables.last_run_date = today;
  save_variables(t.context, t.names, t.run.variables);
  struct stat new_file {};
  ASSERT_EQ(::stat(t.dir.file("kestrin.dat").c_str(), &new_file), 0);
  EXPECT_NE(new_file.st_ino, old_file.st_ino) << "written in place";
  EXPECT_EQ(new_file.st_mode & 0777, 0640u);
  EXPECT_FALSE(t.dir.exists("kestrin.dat.new"));

  std::filesystem::create_directory(t.dir.file("state"));
  std::filesystem::rename(t.dir.file("kestrin.dat"), t.dir.file("state/kestrin.dat"));
  ASSERT_EQ(::symlink("state/kestrin.dat", t.dir.file("kestrin.dat").c_str()), 0);
  const std::string pointed_at = t.dir.read("state/kestrin.dat");
  t.run.variables.totals.minutes = 42;
  save_variables(t.context, t.names, t.run.variables);
  EXPECT_FALSE(std::filesystem::is_symlink(t.dir.file("kestrin.dat")));
  EXPECT_EQ(record_texts(t.dir.read("kestrin.dat"))[9], " 42");
  EXPECT_EQ(t.dir.read("state/kestrin.dat"), pointed_at);
}

// A log has one entry. Remembering a1 again drops its position 10 and moves the log to the front,
// ahead of a2, so two sessions remain out of three calls.
TEST(ListingMemory, EachLogKeepsItsLastListedSessionMostRecentFirst) {
  ListingMemory memory;
  remember_listed(memory, {"00000000000000a1", 10, "00000000000000b1"});
  remember_listed(memory, {"00000000000000a2", 20, "00000000000000b2"});
  remember_listed(memory, {"00000000000000a1", 30, "00000000000000b3"});
  ASSERT_EQ(memory.sessions.size(), 2u);
  EXPECT_EQ(memory.sessions[0].position, 30);
  EXPECT_EQ(memory.sessions[1].position, 20);
  EXPECT_TRUE(listed_already(memory, {"00000000000000a1", 30, "00000000000000b3"}));
  // The earlier session of the same log no longer counts as listed, because its entry was replaced
  // by position 30.
  EXPECT_FALSE(listed_already(memory, {"00000000000000a1", 10, "00000000000000b1"}));
  EXPECT_FALSE(listed_already(memory, {"00000000000000a1", 30, "00000000000000b4"}))
      << "another line at the same place is another session";
  for (int log = 0; log < 100; ++log) {
    // Sixteen digits and the closing zero byte. The numbers stay below 100, so none of these keys
    // equals the a1 or a2 used above, and both of those are pushed out.
    char key[17];
    std::snprintf(key, sizeof key, "%016x", log);
    remember_listed(memory, {key, log + 1, "00000000000000b1"});
  }
  EXPECT_EQ(memory.sessions.size(), most_remembered_logs);
  // Position 100 is at the front and the oldest one kept is at the back. With a limit of 10, for
  // example, positions 91 to 100 would remain and the back would be 100 - 10 + 1 = 91.
  EXPECT_EQ(memory.sessions.back().position, 100 - static_cast<long>(most_remembered_logs) + 1);
}

}  // namespace
}  // namespace kestrin
