/*
 * Checks how kestrin.cfg is read into settings and file names, how the screen, format and
 * exclusion lists are written as record files, and which configurations stop the run. Tests of
 * accepted input go through read_config, which reads and then writes the lists. Tests of refused
 * input go through stop_status or read_strictly, which turn a stop into its exit status and a
 * clean read into -1, and then compare the sentences left on the console. The last tests cover the
 * statements that no run can do without and the defaults for the others.
 */
#include "core/configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/messages.h"
#include "core/panel.h"
#include "core/traps.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::crlf_lines;

// Record n of a list file as it lies on disk: length, then the bytes.
std::string record_bytes(const std::string& text) {
  // The length takes two bytes, low byte first: "day1.scr" becomes 8, 0 and then its eight
  // letters. The high byte is fixed at 0, so this serves only texts shorter than 256 bytes.
  return std::string{static_cast<char>(text.size()), '\0'} + text;
}

// Reading comes first because the lists are written from the settings it fills. Nothing is caught
// here, so a stop leaves as an exception and fails the test.
void read_config(testing::TestRun& t, const std::string& contents) {
  t.dir.write("kestrin.cfg", contents);
  read_configuration(t.context, t.run.settings, t.names);
  write_list_files(t.context, t.run.settings, t.names);
}

// Thirteen statements with twelve different keys, as SC comes twice; HI and KD are left out. Later
// tests cut statements out of this text by their exact spelling, so a line changed here has to be
// changed there too.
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
  // A name given without an extension gets .DAT.
  EXPECT_EQ(t.names.data_file_name, "state.DAT");
  EXPECT_EQ(t.run.settings.statement_count, 12);
  EXPECT_EQ(t.run.settings.screen_count, 2);
  EXPECT_EQ(t.run.settings.exclusion_count, 1);
  EXPECT_EQ(t.run.settings.format_count, 1);
  // Records start 128 bytes apart: 2 for the length, 8 for the name and 118 zeros make up the
  // first. The last record is not filled up, so the file ends with its text.
  EXPECT_EQ(t.dir.read("scr.(x)"), record_bytes("day1.scr") + std::string(118, '\0') +
                                        record_bytes("day2.scr"));
  EXPECT_EQ(t.dir.read("for.(x)"), record_bytes("day.for"));
  EXPECT_EQ(t.dir.read("exc.(x)"), record_bytes("Sysop"));
  EXPECT_EQ(t.context.trap, Trap::config);
}

// A line is a statement only if a dash is its first character after blanks or tabs; letter case in
// the key does not matter. BB and UP without a value give an empty text and 0, and still count,
// which makes seven statements here.
TEST(Configuration, StatementSyntax) {
  testing::TestRun t;
  read_config(t, crlf_lines({
                     "mcnot a statement: a comment",
                     "",
                     "   plain words are a comment too",
                     "   -lulower case key, blanks before the dash",
                     "\t-BB",
                     "-UP",
                     "-OU callers \t",
                     "-ND 3 ",
                     "-EX  Sysop Sysop  ",
                     "-SC day ",
                 }));
  EXPECT_EQ(t.names.last_user_file_name, "lower case key, blanks before the dash");
  EXPECT_EQ(t.run.settings.bb, "");
  EXPECT_EQ(t.run.settings.up, 0.0f);
  // Blanks around a file's name or a caller's are no part of it; other
  // values are as written.
  EXPECT_EQ(t.run.settings.ou, "callers");
  EXPECT_EQ(t.run.settings.nd, " 3 ");
  EXPECT_EQ(t.dir.read("exc.(x)"), record_bytes("Sysop Sysop"));
  EXPECT_EQ(t.dir.read("scr.(x)"), record_bytes("day.scr"));
  EXPECT_EQ(t.run.settings.statement_count, 7);
}

// DT, SC, EX and FM make four statements, however often the list keys repeat. The entries of each
// list are counted apart.
TEST(Configuration, ListsRepeatAndCountOnlyOnce) {
  testing::TestRun t;
  read_config(t, crlf_lines({"-DTsecond.dat", "-SCa", "-SCb", "-SCc", "-EXx", "-EXy", "-FMf",
                             "-FMg"}));
  EXPECT_EQ(t.names.data_file_name, "second.dat");
  EXPECT_EQ(t.run.settings.statement_count, 4);
  EXPECT_EQ(t.run.settings.screen_count, 3);
  EXPECT_EQ(t.run.settings.exclusion_count, 2);
  EXPECT_EQ(t.run.settings.format_count, 2);
}

// A value that is empty or only dots, once the blanks around it are gone, falls back to
// kestrin.dat. Otherwise .DAT is added only when the value holds no dot, and a dot in a
// directory's name is enough to prevent it, as in max.d\state.
TEST(Configuration, DataFileRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"-CFx", "kestrin.dat"},  // no DT statement at all
      {"-DT", "kestrin.dat"},
      {"-DT   ", "kestrin.dat"},
      {"-DT...", "kestrin.dat"},
      {"-DT   ...  ", "kestrin.dat"},
      {"-DT  state ", "state.DAT"},
      {"-DTstate.dat", "state.dat"},
      {"-DTmax.d\\state", "max.d\\state"},
  };
  for (const auto& [line, expected] : cases) {
    testing::TestRun t;
    // Must exist for the last case, because a data file in a missing directory stops the reading.
    std::filesystem::create_directory(t.dir.file("max.d"));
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
  // Three old records lie where one new one is written, so a file that was not emptied first would
  // show the remains of the others.
  second.dir.write("scr.(x)", t.dir.read("scr.(x)"));
  second.dir.write("precious", "keep me");
  ASSERT_EQ(::symlink("precious", second.dir.file("exc.(x)").c_str()), 0);
  read_config(second, crlf_lines({"-SCnew", "-EXSysop"}));
  EXPECT_EQ(second.run.settings.screen_count, 1);
  EXPECT_EQ(second.dir.read("scr.(x)"), record_bytes("new.scr"));
  EXPECT_EQ(second.dir.read("exc.(x)"), record_bytes("Sysop"));
  EXPECT_EQ(second.dir.read("precious"), "keep me");
  struct stat st {};
  // lstat looks at the entry itself. stat would follow a link to precious, a regular file too, and
  // so could not tell whether the link had been replaced.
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

// Runs both steps as the program would, inside guarded, and gives the exit status of the RunEnd
// that comes out, or -1 when neither step stops.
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
  // With .scr added the name has 127 bytes, one more than the 126 that a 128-byte record has left
  // after its length.
  too_long.dir.write("kestrin.cfg", crlf_lines({"-SC" + std::string(123, 'a')}));
  EXPECT_EQ(stop_status(too_long), 1);
  EXPECT_EQ(testing::status_line(too_long.console), msg::config_missing);
}

TEST(Configuration, StatementCountCheckNeedsEleven) {
  for (int count : {10, 11, 12}) {
    testing::TestRun t;
    t.run.settings.statement_count = count;
    // The four keys that every run needs are put in by hand, so that only the count can decide: 10
    // stops, 11 and 12 pass.
    for (const char* key : {"MC", "LU", "OU", "SC"}) t.run.settings.given.push_back({key, "x", 1});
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

// What a configuration that must not pass stops with: exit status 1, its
// sentence naming the line and the statement, the configuration on the file
// line; or -1 when it reads without a stop.
struct Stopped {
  // The exit status, or -1 when there was no stop.
  int status;
  std::string sentence;
  std::string file_line;
  std::string cause;  // the last line below the panel
};

// Only reads, and writes no list files, so a stop seen here comes from the reading itself.
Stopped read_strictly(testing::TestRun& t, const std::vector<std::string>& lines) {
  t.dir.write("kestrin.cfg", crlf_lines(lines));
  const int status = testing::run_step(t.run, [&] {
    read_configuration(t.context, t.run.settings, t.names);
  });
  const std::string recorded = record_lines(t.console);
  // The search starts before the final line break, so it finds the one ahead of the last line: in
  // "a\nbc\n" it finds position 1, and the cause is "bc". With a single line rfind gives npos, and
  // npos + 1 wraps to 0, so the whole line is taken.
  const size_t last = recorded.rfind('\n', recorded.size() - 2);
  return {status, testing::status_line(t.console), testing::file_line(t.console),
          recorded.substr(last + 1, recorded.size() - last - 2)};
}

TEST(StrictConfiguration, AStatementItDoesNotKnowStopsWithItsLine) {
  // The sentence repeats the dash and up to two characters as they were written, in their own
  // letter case. Comment lines count towards the line number.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"-MCmecca", "-ZZunknown key"}, "Line 2: -ZZ is no statement KESTRIN knows."},
      {{"A comment", "-UO/bbs/callers"}, "Line 2: -UO is no statement KESTRIN knows."},
      {{"   -Xq blanks before a mistyped key"}, "Line 1: -Xq is no statement KESTRIN knows."},
      {{"\t--- a line of dashes"}, "Line 1: --- is no statement KESTRIN knows."},
      {{"-"}, "Line 1: - is no statement KESTRIN knows."},
      {{"-C"}, "Line 1: -C is no statement KESTRIN knows."},
  };
  for (const auto& [lines, sentence] : cases) {
    SCOPED_TRACE(sentence);
    testing::TestRun t;
    const Stopped stopped = read_strictly(t, lines);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.sentence, sentence);
    EXPECT_EQ(stopped.file_line, "KESTRIN.CFG");
  }
  testing::TestRun t;
  EXPECT_EQ(read_strictly(t, {"-UO/bbs/callers"}).cause,
            "line 1 of kestrin.cfg is \"-UO/bbs/callers\"; the statements are MC, LU, ND, UP, BB, "
            "DT, LG, OU, CF, SC, EX, FM, HI and KD");
}

TEST(StrictConfiguration, AStatementGivenTwiceWhereOneCountsStops) {
  // The keys of which one value counts. SC, EX and FM build lists and may repeat, as the last
  // check of this test shows.
  for (const char* key : {"MC", "LU", "ND", "UP", "BB", "DT", "LG", "OU", "CF", "HI", "KD"}) {
    SCOPED_TRACE(key);
    testing::TestRun t;
    const std::string first = std::string("-") + key + "1";
    // The key in other letter case is the same statement.
    const std::string again = std::string("-") + key[0] + lower_letter(key[1]) + "2";
    const Stopped stopped = read_strictly(t, {first, "-SCday", again});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.sentence, std::string("Line 3: -") + key +
                                    " is given twice, and only one can count.");
    EXPECT_EQ(stopped.file_line, "KESTRIN.CFG");
  }
  testing::TestRun t;
  EXPECT_EQ(read_strictly(t, {"-OUcallers", "-OU /bbs/callers"}).cause,
            "line 2 of kestrin.cfg gives OU \"/bbs/callers\"; line 1 gave it \"callers\" already");
  testing::TestRun lists;
  EXPECT_EQ(read_strictly(lists, {"-SCa", "-SCb", "-EXx", "-EXy", "-FMf", "-FMg"}).status, -1);
}

// Where a file statement leads is looked at as the configuration is read,
// and nothing is made there.
TEST(StrictConfiguration, AFileStatementNamingADirectoryOrAMissingOneStops) {
  // Written out here, not taken from the msg constants, so that a change of wording shows.
  const char* const directory = "names a directory, not a file.";
  const char* const missing = "names a file in a directory that does not exist.";
  const struct {
    const char* line;
    // Null when the statement has to read without a stop.
    const char* words;
  } cases[] = {
      {"-OUsub", directory},  // the bulletin would be sub.mec beside it
      {"-OUsub/", directory},  // the bulletin would be a hidden .mec in it
      {"-OU sub\\callers ", nullptr},
      {"-OUnodir/callers", missing},
      {"-LUsub", directory},
      {"-LUnodir\\lastus01.bbs", missing},
      {"-LGsub", directory},
      {"-LGnodir/max.log", missing},
      {"-CFnodir/kestrin.ctl", missing},
      {"-CFkestrin.ctl", nullptr},  // no control file is no error
      {"-HInodir/callers.jsonl", missing},
      {"-DTsub", directory},  // the data file is sub.DAT
      {"-DTnodir/kestrin.dat", missing},
      {"-SCnodir/day", missing},
      {"-SCsub/", directory},
      {"-FMnodir/day", missing},
      {"-FM...", nullptr},
      {"-MCnodir/mecca", nullptr},  // a command, run by the shell
      {"-BBsub", nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    testing::TestRun t;
    std::filesystem::create_directory(t.dir.file("sub"));
    // A DT value without a dot gets .DAT, so -DTsub leads to sub.DAT and stops only because that
    // is a directory too.
    std::filesystem::create_directory(t.dir.file("sub.DAT"));
    const Stopped stopped = read_strictly(t, {"Comment", k.line});
    if (k.words == nullptr) {
      EXPECT_EQ(stopped.status, -1) << stopped.sentence;
      continue;
    }
    EXPECT_EQ(stopped.status, 1);
    // The first three characters of the line are the dash and the key.
    EXPECT_EQ(stopped.sentence, "Line 2: " + std::string(k.line).substr(0, 3) + " " + k.words);
    EXPECT_EQ(stopped.file_line, "KESTRIN.CFG");
    EXPECT_FALSE(t.dir.exists("nodir"));
  }
  testing::TestRun t;
  EXPECT_EQ(read_strictly(t, {"-LGnodir/max.log"}).cause,
            "line 1 of kestrin.cfg gives LG \"nodir/max.log\": the directory nodir does not exist");
}

// Without -NODE the node comes from the log later: a name of the node is
// looked at as the configuration is read only where -NODE gives the node.
TEST(StrictConfiguration, ANameOfTheNodeIsLookedAtWithTheNodeGiven) {
  const std::vector<std::string> lines{"-LUrun/node/{node:02x}/lastus.bbs"};
  testing::TestRun unknown;
  EXPECT_EQ(read_strictly(unknown, lines).status, -1);
  testing::TestRun given;
  given.run.settings.node = 2;
  given.run.settings.node_given = true;
  // Node 2 is written as 02 in the path, so the directory of node 01 is no help and the reading
  // stops. The first run above has no directory at all and still passes, as its node is not known
  // yet.
  std::filesystem::create_directories(given.dir.file("run/node/01"));
  const Stopped stopped = read_strictly(given, lines);
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.sentence, "Line 1: -LU names a file in a directory that does not exist.");
  testing::TestRun there;
  // Takes over the node and the mark that it was given, so only the directory differs from the run
  // before.
  there.run.settings = given.run.settings;
  std::filesystem::create_directories(there.dir.file("run/node/02"));
  EXPECT_EQ(read_strictly(there, lines).status, -1);
}

// Each sentence of a line fits the status line, up to line 99999.
TEST(StrictConfiguration, ItsSentencesFitTheStatusLine) {
  for (const char* words : {msg::unknown_statement, msg::statement_twice, msg::names_directory,
                            msg::no_such_directory}) {
    // A sentence repeats at most a dash and two characters of the statement, so -OU stands for the
    // longest case.
    const std::string sentence = "Line 99999: -OU " + std::string(words) + ".";
    EXPECT_LE(static_cast<long>(sentence.size()), report_width) << sentence;
  }
}

TEST(StrictConfiguration, MCLUOUAndSCMustBeGivenAndTheOthersHaveDefaults) {
  testing::TestRun all;
  read_config(all, all_twelve);
  EXPECT_EQ(defaults_in_force(all.run.settings),
            "Left out, and so at their defaults: HI (no history), KD (no bulletins kept).");
  EXPECT_NO_THROW(check_statement_count(all.context, all.run.settings, all.names));

  testing::TestRun every;
  // The two missing keys bring the number of different statements to fourteen, all there are.
  read_config(every, all_twelve + crlf_lines({"-HIcallers.jsonl", "-KD2"}));
  EXPECT_EQ(defaults_in_force(every.run.settings),
            "Every statement is given: no default is in force.");

  std::string without_ex = all_twelve;
  // Eight characters and the line break make ten. Eleven statements are left, enough to pass, and
  // EX joins the defaults.
  without_ex.erase(without_ex.find("-EXSysop\r\n"), 10);
  testing::TestRun eleven;
  read_config(eleven, without_ex);
  EXPECT_EQ(defaults_in_force(eleven.run.settings),
            "Left out, and so at their defaults: EX (nobody excluded), HI (no history), KD (no "
            "bulletins kept).");
  EXPECT_NO_THROW(check_statement_count(eleven.context, eleven.run.settings, eleven.names));

  // Both SC lines go together, since one of them left over would still meet the need.
  for (const char* needed : {"-MCmecca", "-LUlastus.bbs", "-OUcallers", "-SCday1\r\n-SCday2"}) {
    SCOPED_TRACE(needed);
    std::string config = all_twelve;
    // The 2 takes the line break along with the statement.
    config.erase(config.find(needed), std::string(needed).size() + 2);
    testing::TestRun t;
    read_config(t, config);
    // Eleven is enough for the count, so the stop that follows can only come from the missing key.
    // It shows the same sentence as too low a count; row 6 tells which key is missing.
    ASSERT_EQ(t.run.settings.statement_count, 11);
    EXPECT_EQ(testing::run_step(
                  t.run, [&] { check_statement_count(t.context, t.run.settings, t.names); }),
              1);
    EXPECT_EQ(testing::status_line(t.console), msg::statement_count);
    const std::string key = std::string(needed).substr(1, 2);
    EXPECT_EQ(row_text(t.console, 6), "kestrin.cfg holds 11 statements, but no run can do without " +
                                          key + "; not given: " + key);
  }
}

}  // namespace
}  // namespace kestrin
