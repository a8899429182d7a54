/*
 * Exercises the comparison of a caller's name with the record file of excluded names.
 * check_exclusion_list is given a run's context and finds the file itself, while in_exclusion_list
 * works on a list its caller has opened and closes. In both, the exclusion count and not the
 * file's length decides how many records are compared. Each test, and each row of the case table,
 * has its own TestRun.
 */
#include "capture/exclusion_list.h"

#include <gtest/gtest.h>

#include "core/configuration.h"
#include "core/messages.h"
#include "core/traps.h"
#include "support/state_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

struct ExclusionCase {
  const char* name;  // the caller's name from the last user file
  std::vector<std::string> records;
  // Kept apart from records.size() so that a case can leave names beyond the count: with 2 for
  // Alice, Bob, Sysop the third is passed over.
  int exclusion_count;
  bool excluded;
};

TEST(ExclusionList, NamesMatchInAnyLetterCaseButOtherwiseExactly) {
  const ExclusionCase cases[] = {
      {"SYSOP", {"Sysop"}, 1, true},
      {"SysOp", {"sysop"}, 1, true},
      {"bob", {"Alice", "Bob"}, 2, true},
      {"Sysop", {" Sysop"}, 1, false},  // a blank before the name excludes nobody
      {"Sysop", {"Sysop "}, 1, false},
      {"Sysop", {"Sysops"}, 1, false},
      // Records left from an earlier configuration are not read.
      {"Sysop", {"Alice", "Bob", "Sysop"}, 2, false},
      {"Sysop", {"Sysop"}, 0, false},
      // Only a to z have a case: code page 437's a umlaut stays as it is.
      {"\x84RGER", {"\x8Erger"}, 1, false},
  };
  for (const ExclusionCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestRun t;
    t.dir.write(exclusion_list_file, testing::record_file_bytes(c.records));
    t.run.call.caller_name = c.name;
    t.run.settings.exclusion_count = c.exclusion_count;
    EXPECT_EQ(check_exclusion_list(t.context, t.run.settings, t.run.call.caller_name), c.excluded);
  }
}

TEST(ExclusionList, MissingListFileExcludesNobody) {
  testing::TestRun t;
  t.run.call.caller_name = "Sysop";
  EXPECT_FALSE(check_exclusion_list(t.context, t.run.settings, t.run.call.caller_name));
}

TEST(ExclusionList, UnreadableListFileStopsWithTheLastUserMessage) {
  testing::TestRun t;
  t.names.last_user_file_name = "lastus.bbs";
  t.run.settings.exclusion_count = 1;
  t.dir.write(exclusion_list_file, testing::record_file_bytes({"Sysop"}));
  // A fault returns an error number to make the operation fail, or 0 to let it pass. Only reads
  // fail here, so the list opens and the error comes afterwards.
  t.files.fault = [](FileOp op, const std::string& path) {
    return op == FileOp::read && path.ends_with(exclusion_list_file) ? err::device_io_error : 0;
  };
  arm(t.context, Trap::last_user);  // armed by the last user record, still in force
  EXPECT_EQ(
      testing::run_step(t.run, [&] { check_exclusion_list(t.context, t.run.settings, "Sysop"); }),
      1);
  // The armed trap chooses the message and the file shown, so both name the last user file
  // although the exclusion list failed.
  EXPECT_EQ(testing::status_line(t.console), msg::last_user_unreadable);
  EXPECT_EQ(testing::file_line(t.console), "LASTUS.BBS");
}

TEST(ExclusionList, SharedCheckReadsFromTheFirstRecordEachTime) {
  testing::TestRun t;
  t.run.settings.exclusion_count = 2;
  t.dir.write(exclusion_list_file, testing::record_file_bytes({"Alice", "Bob", "Carol"}));
  const FileId list = open_record_file(t.files, exclusion_list_file);
  EXPECT_TRUE(in_exclusion_list(t.files, list, t.run.settings.exclusion_count, "BOB"));
  // Alice is in record 1 and the call before stopped at Bob in record 2, so reading on from there
  // would miss her.
  EXPECT_TRUE(in_exclusion_list(t.files, list, t.run.settings.exclusion_count, "alice"));
  EXPECT_FALSE(in_exclusion_list(t.files, list, t.run.settings.exclusion_count, "Carol"));
  EXPECT_FALSE(in_exclusion_list(t.files, list, t.run.settings.exclusion_count, "Dave"));
  EXPECT_TRUE(is_open(t.files, list)) << "the caller closes the list";
}

}  // namespace
}  // namespace kestrin
