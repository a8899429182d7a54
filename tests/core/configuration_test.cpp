#include "core/configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/messages.h"
#include "core/traps.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::crlf_lines;

// Record n of a list file as it lies on disk: length, then the bytes.
std::string record_bytes(const std::string& text) {
  return std::string{static_cast<char>(text.size()), '\0'} + text;
}

void read_config(testing::TestRun& t, const std::string& contents) {
  t.dir.write("kestrin.cfg", contents);
  read_configuration(t.context, t.run.settings, t.names);
  write_list_files(t.context, t.run.settings, t.names);
}

const std::string all_twelve = crlf_lines({
    "This is a comment",
    "-MCmecca",
    "-LUlastus.bbs",
    "-ND 3 ",
    "-UP1",
    "-BBThe Board",
    "-DTstate",
    "-LGmax.log",
    "-OUcallers",
    "-CFctl.txt",
    "-SCday1",
    "-SCday2",
    "-EXSysop",
    "-FMday",
});

TEST(Configuration, AllTwelveKeysAreStoredAsWritten) {
  testing::TestRun t;
  read_config(t, all_twelve);
  const Settings& s = t.run.settings;
  EXPECT_EQ(s.mc, "mecca");
  EXPECT_EQ(t.names.last_user_file_name, "lastus.bbs");
  EXPECT_EQ(s.nd, " 3 ");
  EXPECT_EQ(s.up, 1.0f);
  EXPECT_EQ(s.bb, "The Board");
  EXPECT_EQ(t.names.log_file_name, "max.log");
  EXPECT_EQ(s.ou, "callers");
  EXPECT_EQ(s.cf, "ctl.txt");
  EXPECT_EQ(t.names.data_file_name, "state.DAT");
  EXPECT_EQ(t.run.settings.statement_count, 12);
  EXPECT_EQ(t.run.settings.screen_count, 2);
  EXPECT_EQ(t.run.settings.exclusion_count, 1);
  EXPECT_EQ(t.run.settings.format_count, 1);
  EXPECT_EQ(t.dir.read("scr.(x)"), record_bytes("day1.scr") + std::string(118, '\0') +
                                        record_bytes("day2.scr"));
  EXPECT_EQ(t.dir.read("for.(x)"), record_bytes("day.for"));
  EXPECT_EQ(t.dir.read("exc.(x)"), record_bytes("Sysop"));
  EXPECT_EQ(t.context.trap, Trap::config);
}

TEST(Configuration, StatementSyntax) {
  testing::TestRun t;
  read_config(t, crlf_lines({
                     " -MCignored: a blank before the dash",
                     "-M",
                     "mcnot a statement",
                     "-ZZunknown key, not counted",
                     "-lulower case key",
                     "-BB",
                     "-UP",
                     "-OU callers",
                 }));
  EXPECT_EQ(t.run.settings.mc, "");
  EXPECT_EQ(t.names.last_user_file_name, "lower case key");
  EXPECT_EQ(t.run.settings.bb, "");
  EXPECT_EQ(t.run.settings.up, 0.0f);
  EXPECT_EQ(t.run.settings.ou, " callers");
  EXPECT_EQ(t.run.settings.statement_count, 4);
}

TEST(Configuration, RepeatedKeysCountEveryTimeButListsOnlyOnce) {
  testing::TestRun t;
  read_config(t, crlf_lines({"-DTfirst", "-DTsecond.dat", "-SCa", "-SCb", "-SCc", "-EXx", "-EXy",
                             "-FMf", "-FMg"}));
  EXPECT_EQ(t.names.data_file_name, "second.dat");
  EXPECT_EQ(t.run.settings.statement_count, 5);
  EXPECT_EQ(t.run.settings.screen_count, 3);
  EXPECT_EQ(t.run.settings.exclusion_count, 2);
  EXPECT_EQ(t.run.settings.format_count, 2);
}

TEST(Configuration, DataFileRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"-CFx", "kestrin.dat"},  // no DT statement at all
      {"-DT", "kestrin.dat"},
      {"-DT   ", "kestrin.dat"},
      {"-DT...", "kestrin.dat"},
      {"-DT   ...  ", "kestrin.dat"},
      {"-DT  state ", "state.DAT"},
      {"-DTstate.dat", "state.dat"},
      {"-DTc:\\max.d\\state", "c:\\max.d\\state"},
  };
  for (const auto& [line, expected] : cases) {
    testing::TestRun t;
    read_config(t, crlf_lines({line}));
    EXPECT_EQ(t.names.data_file_name, expected) << line;
  }
}

// A list file left by an earlier run, or a link planted in its place, is
// replaced: the list holds this run's records alone and the link's target
// stays as it was.
TEST(Configuration, ListFilesAreMadeAfreshAndNeverWrittenThroughALink) {
  testing::TestRun t;
  read_config(t, crlf_lines({"-SCone", "-SCtwo", "-SCthree"}));
  testing::TestRun second;
  second.dir.write("scr.(x)", t.dir.read("scr.(x)"));
  second.dir.write("precious", "keep me");
  ASSERT_EQ(::symlink("precious", second.dir.file("exc.(x)").c_str()), 0);
  read_config(second, crlf_lines({"-SCnew", "-EXSysop"}));
  EXPECT_EQ(second.run.settings.screen_count, 1);
  EXPECT_EQ(second.dir.read("scr.(x)"), record_bytes("new.scr"));
  EXPECT_EQ(second.dir.read("exc.(x)"), record_bytes("Sysop"));
  EXPECT_EQ(second.dir.read("precious"), "keep me");
  struct stat st {};
  ASSERT_EQ(::lstat(second.dir.file("exc.(x)").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(Configuration, EmptyFileReadsWithoutError) {
  testing::TestRun t;
  read_config(t, "");
  EXPECT_EQ(t.run.settings.statement_count, 0);
  EXPECT_EQ(t.names.data_file_name, "kestrin.dat");
  EXPECT_EQ(t.names.log_file_name, "c:\\max\\max.log");
}

int stop_status(testing::TestRun& t) {
  try {
    guarded(t.context, t.names, [&] {
      read_configuration(t.context, t.run.settings, t.names);
      write_list_files(t.context, t.run.settings, t.names);
    });
  } catch (const RunEnd& end) {
    return exit_status_of(end.outcome);
  }
  return -1;
}

TEST(Configuration, MissingFileOrTooLongListValueStopsWithItsName) {
  testing::TestRun missing;
  missing.names.config_file_name = "NOPE.CFG";
  EXPECT_EQ(stop_status(missing), 1);
  EXPECT_EQ(testing::status_line(missing.console), msg::config_missing);
  EXPECT_EQ(testing::file_line(missing.console), "NOPE.CFG");
  EXPECT_FALSE(missing.dir.exists("scr.(x)"));

  testing::TestRun too_long;
  too_long.dir.write("kestrin.cfg", crlf_lines({"-SC" + std::string(123, 'a')}));
  EXPECT_EQ(stop_status(too_long), 1);
  EXPECT_EQ(testing::status_line(too_long.console), msg::config_missing);
}

TEST(Configuration, StatementCountCheckNeedsEleven) {
  for (int count : {10, 11, 12}) {
    testing::TestRun t;
    t.run.settings.statement_count = count;
    if (count < required_statements) {
      EXPECT_EQ(testing::run_step(
                    t.run, [&] { check_statement_count(t.context, t.run.settings, t.names); }),
                1);
      EXPECT_EQ(testing::status_line(t.console), msg::statement_count);
      EXPECT_EQ(testing::file_line(t.console), "KESTRIN.CFG");
    } else {
      EXPECT_NO_THROW(check_statement_count(t.context, t.run.settings, t.names));
    }
  }
}

}  // namespace
}  // namespace kestrin
