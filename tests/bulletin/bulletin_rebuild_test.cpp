/*
 * Tests the step that lists a new caller in the bulletin, from the Screen file's template to the
 * replaced bull.mec. The fixture writes a Screen file and the list files into a test directory,
 * and its rebuild() runs the rebuild and, unless that stopped, the finish, giving back the exit
 * status. The tests then compare the bulletin's bytes, the entry count left in the call and, for a
 * stop, the status and file lines on the console. The finish uses up the list files, so a test
 * that completes several runs has to write them again before each one.
 */
#include "bulletin/bulletin_rebuild.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "bulletin/finish_run.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "support/run_end.h"
#include "support/state_run.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::crlf_lines;

// The length is compared first because the subtraction is unsigned: a path shorter than the name
// would wrap to a huge offset and make compare throw.
bool ends_with(const std::string& path, const std::string& name) {
  return path.size() >= name.size() &&
         path.compare(path.size() - name.size(), name.size(), name) == 0;
}

// Puts CR LF after the last line too, so the result is the whole content of a file; no lines give
// an empty text.
std::string lines_of(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// A test name made of the text's letters and digits, "_" for the rest.
std::string alphanumeric(const std::string& text) {
  std::string name;
  // The cast matters because isalnum is undefined for a negative char. Blanks become "_", so "
  // top " gives "__top_" and its test name stays distinct from that of "TOP".
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name.empty() ? "empty" : name;
}

// "old1" to "old<n>".
std::vector<std::string> old_lines(int from, int to) {
  // Both ends are included, so old_lines(4, 9) is six lines; a "to" below "from" gives none.
  std::vector<std::string> lines;
  for (int i = from; i <= to; ++i) lines.push_back("old" + std::to_string(i));
  return lines;
}

// The left side is taken by value and extended, so header, entry and footer can be reused in
// several sums without being changed.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A run at the rebuild: the log scan done, a Screen file of 3 header lines,
// an entry of 2 lines and 1 footer line, the list files in place and a
// compiler that only compiles.
class RebuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrin::Run& run = t.run;
    run.names.screen_file_name = "day.scr";
    run.names.output_file_name = "bull.mec";
    run.names.compiled_file_name = "bull.bbs";
    run.names.control_file_name = "ctl.txt";
    run.settings.mc = testing::write_stand_in_compiler(t.dir);
    run.call.caller_name = "Smith";
    run.call.speed = "14400";
    // The finish deletes these three and stops the run when one is missing, so even a run that
    // lists nothing in them needs them there, if empty.
    for (const char* list : {screen_list_file, format_list_file, exclusion_list_file}) {
      t.dir.write(list, "");
    }
    write_screen("TOP");
  }

  // Writes the placement, one line for each count and then seven fixed lines. With "3,2,1" the
  // template takes six of them, H1 to F1, and the seventh must never show up in a bulletin.
  void write_screen(const std::string& placement, const std::string& counts = "3,2,1") {
    std::vector<std::string> lines = {placement};
    size_t from = 0;
    // Cuts the counts at their commas; the piece after the last comma is added below the loop. A
    // text without a comma is therefore one line, and an empty one gives a single empty line.
    for (size_t comma; (comma = counts.find(',', from)) != std::string::npos; from = comma + 1) {
      lines.push_back(counts.substr(from, comma - from));
    }
    lines.push_back(counts.substr(from));
    lines = lines +
            std::vector<std::string>{
                "H1", "H2", "H3", "E1 [NME10005] #[CLN10102]", "E2", "F1", "not a template line"};
    t.dir.write("day.scr", lines_of(lines));
  }

  // The rebuild and then the finish, each a step of its own as in a run.
  int rebuild() {
    const EntryValues entry{t.run.call, t.run.variables.totals, t.run.settings};
    const int status = testing::status_of(t.context, t.names, [&] {
      rebuild_bulletin(t.context, t.names, Listing{{entry}, entry},
                       &t.run.eligibility.control_speed);
    });
    // -1 means that the rebuild returned without ending the run. Any other status is a stop, and
    // going on to the finish then would mix its outcome with the one under test.
    if (status != -1) return status;
    return testing::end_status_of(t.context, t.names, [&] {
      finish_run(t.context, t.run.settings, t.names, t.run.variables, {}, {}, t.run.start_time);
    });
  }

  // GoogleTest builds a new fixture for each test, so changes made here do not reach the next one;
  // the passes of a loop inside a test do share it.
  testing::TestRun t;
};

struct PlacementCase {
  float up;
  const char* placement;
  bool top;
};

class PlacementTest : public RebuildTest, public ::testing::WithParamInterface<PlacementCase> {};

// The worked example: an old bulletin of 10 lines is 3 header lines, three
// entries of 2 lines and 1 footer line.
TEST_P(PlacementTest, PutsTheNewEntryAmongTheOldOnes) {
  const PlacementCase& c = GetParam();
  t.run.settings.up = c.up;
  write_screen(c.placement);
  // Of the 10 lines, 3 header lines and 1 footer line go, which leaves 6 entry lines, or 3 entries
  // of 2. The new entry is thus number 4, shown as "4 " in its field of 2, and old4 to old9 are
  // kept between the template's own header and footer.
  t.dir.write("bull.mec", lines_of(old_lines(1, 10)));
  ASSERT_EQ(rebuild(), 0);
  const std::vector<std::string> header = {"H1", "H2", "H3"};
  const std::vector<std::string> entry = {"E1 Smith #4 ", "E2"};
  const std::vector<std::string> footer = {"F1"};
  const std::vector<std::string> expected =
      c.top ? header + entry + old_lines(4, 9) + footer : header + old_lines(4, 9) + entry + footer;
  EXPECT_EQ(t.dir.read("bull.mec"), lines_of(expected));
  EXPECT_EQ(t.run.call.bulletin_entries, "4");
  EXPECT_FALSE(t.dir.exists(new_bulletin_file));
}

// An up of 1 puts the entry on top whatever the placement says. An up of 2 follows the placement,
// where "top" counts in any case and with blanks around it, and anything else means the bottom.
// With 0 and 3 the entry goes to the bottom even for "TOP".
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(PlacementCase{1, "BOT", true}, PlacementCase{2, "TOP", true},
                      PlacementCase{2, "  top ", true}, PlacementCase{2, "BOT", false},
                      PlacementCase{2, "middle", false}, PlacementCase{2, "", false},
                      PlacementCase{0, "TOP", false}, PlacementCase{3, "TOP", false}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
      return "up" + std::to_string(static_cast<int>(info.param.up)) + "_" +
             alphanumeric(info.param.placement);
    });

TEST_F(RebuildTest, StartsTheBulletinWhenThereIsNoneOrAnEmptyOne) {
  for (bool empty_file : {false, true}) {
    for (float up : {1.0f, 0.0f}) {
      t.run.settings.up = up;
      // The pass before left its own count here, so it is cleared to start each pass alike.
      t.run.call.bulletin_entries = "";
      for (const char* list : {screen_list_file, format_list_file, exclusion_list_file}) {
        t.dir.write(list, "");
      }
      if (empty_file) t.dir.write("bull.mec", "");
      ASSERT_EQ(rebuild(), 0) << transcript(t.console);
      EXPECT_EQ(t.dir.read("bull.mec"), crlf_lines({"H1", "H2", "H3", "E1 Smith #1 ", "E2", "F1"}));
      // Without this the next pass would find a bulletin with an entry in it and would no longer
      // test a first one.
      std::remove("bull.mec");
    }
  }
}

// Three lines cover the header of 3 but not the footer as well, 3 - 3 - 1 being -1. That counts as
// no entries, so the new one is number 1; a bulletin shorter than the header alone stops the run
// instead.
TEST_F(RebuildTest, CopiesNoOldEntryFromABulletinShorterThanHeaderAndFooter) {
  t.run.settings.up = 1;
  t.dir.write("bull.mec", lines_of(old_lines(1, 3)));
  ASSERT_EQ(rebuild(), 0);
  EXPECT_EQ(t.dir.read("bull.mec"), crlf_lines({"H1", "H2", "H3", "E1 Smith #1 ", "E2", "F1"}));
}

TEST_F(RebuildTest, CopiesEveryOldEntryLineWhenTheCountsChanged) {
  t.run.settings.up = 0;
  // 9 - 3 - 1 leaves 5 lines, which is 2 whole entries of 2 lines, so the new one is number 3. The
  // odd fifth line counts for no entry but is still copied: old4 to old8 all stay.
  t.dir.write("bull.mec", lines_of(old_lines(1, 9)));  // 5 entry lines
  ASSERT_EQ(rebuild(), 0);
  EXPECT_EQ(t.run.call.bulletin_entries, "3");
  EXPECT_EQ(t.dir.read("bull.mec"),
            lines_of(std::vector<std::string>{"H1", "H2", "H3"} + old_lines(4, 8) +
                     std::vector<std::string>{"E1 Smith #3 ", "E2", "F1"}));
}

// The old bulletin is read twice in one opening, to count its lines and to
// copy its entries: a bulletin of many reading windows comes out whole, as
// written, lines without their CR included.
TEST_F(RebuildTest, CopiesABulletinLargerThanTheReadingWindow) {
  std::vector<std::string> old = old_lines(1, 3);
  for (int entry = 1; entry <= 5000; ++entry) {
    old.push_back("caller " + std::to_string(entry) + " from a city far away");
    old.push_back("line two of " + std::to_string(entry));
  }
  old.push_back("old footer");
  std::string bytes = lines_of(old);
  // Takes the CR from the end of the line before "line two of 4000", leaving a bare LF. The
  // expected text is built from the list of lines and not from these bytes, so that line has to
  // come out with CR LF.
  bytes.replace(bytes.find("\r\nline two of 4000"), 2, "\n");
  for (float up : {1.0f, 0.0f}) {
    t.run.settings.up = up;
    for (const char* list : {screen_list_file, format_list_file, exclusion_list_file}) {
      t.dir.write(list, "");
    }
    t.dir.write("bull.mec", bytes);
    ASSERT_EQ(rebuild(), 0);
    // 10004 lines less 3 and 1 are 10000, or 5000 entries, and the new one makes 5001. The count
    // is kept whole here although the entry's field shows just its first two digits.
    EXPECT_EQ(t.run.call.bulletin_entries, "5001");
    const std::vector<std::string> header = {"H1", "H2", "H3"};
    const std::vector<std::string> entry = {"E1 Smith #50", "E2"};  // the field is 2 wide
    // Drops the old header of 3 lines and the old footer, which the template's own lines replace.
    const std::vector<std::string> kept(old.begin() + 3, old.end() - 1);
    EXPECT_EQ(t.dir.read("bull.mec"),
              lines_of(up == 1 ? header + entry + kept + std::vector<std::string>{"F1"}
                               : header + kept + entry + std::vector<std::string>{"F1"}));
  }
}

// A footer count of -1 is accepted and acts as no footer, so F1 is left out. A second count of 0,
// by contrast, stops the run.
TEST_F(RebuildTest, ANegativeCountExpandsNoLines) {
  write_screen("TOP", "3,2,-1");
  ASSERT_EQ(rebuild(), 0);
  EXPECT_EQ(t.dir.read("bull.mec"), crlf_lines({"H1", "H2", "H3", "E1 Smith #1 "}));
}

// The control file's speed is used when the call's speed is 0 or empty. It is taken as a number: "
// 9600" loses its blank, and "fast" or an empty text becomes "0". A call speed of 14400 is left
// alone.
TEST_F(RebuildTest, TakesTheControlFileSpeedForASpeedOfZero) {
  const struct {
    const char* speed;
    const char* control_speed;
    const char* shown;
  } cases[] = {
      {"0", "2400", "2400"},      {"", "", "0"}, {"", "fast", "0"}, {"0", " 9600", "9600"},
      {"14400", "2400", "14400"},
  };
  for (const auto& c : cases) {
    for (const char* list : {screen_list_file, format_list_file, exclusion_list_file}) {
      t.dir.write(list, "");
    }
    t.run.call.speed = c.speed;
    t.run.eligibility.control_speed = c.control_speed;
    ASSERT_EQ(rebuild(), 0);
    EXPECT_EQ(t.run.call.speed, c.shown) << c.speed << " / " << c.control_speed;
  }
}

// Each stop leaves the old bulletin as it was.
struct StopCase {
  const char* what;
  // Handed to write_screen; it has no effect where screen_tail is given, since the Screen file is
  // then written over whole.
  const char* counts;
  std::vector<std::string> screen_tail;  // replaces the template lines when not empty
  int old_bulletin_lines;
  const char* message;
  const char* file_line;
  int cursor_column;
};

class RebuildStopTest : public RebuildTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RebuildStopTest, StopsAndKeepsTheOldBulletin) {
  const StopCase& c = GetParam();
  write_screen("TOP", c.counts);
  if (!c.screen_tail.empty()) {
    t.dir.write("day.scr", lines_of(std::vector<std::string>{"TOP"} + c.screen_tail));
  }
  const std::string old = lines_of(old_lines(1, c.old_bulletin_lines));
  t.dir.write("bull.mec", old);
  EXPECT_EQ(rebuild(), 1);
  EXPECT_EQ(testing::status_line(t.console), c.message);
  EXPECT_EQ(testing::file_line(t.console), c.file_line);
  EXPECT_EQ(t.console.row, 6);
  EXPECT_EQ(t.console.column, c.cursor_column);
  EXPECT_EQ(t.dir.read("bull.mec"), old);
}

// The first two cases fail on the counts themselves, where "two" is treated like 0. The third
// lacks its last count, and the fourth has 4 template lines where 3 + 2 + 1 asks for 6. In the
// last the bulletin is what falls short, 2 lines against a header of 3, yet the stop names the
// Screen file.
INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildStopTest,
    ::testing::Values(
        StopCase{"a count of 0", "3,0,1", {}, 10, msg::screen_head, "DAY.SCR", 1},
        StopCase{"a count that is no number", "3,two,1", {}, 10, msg::screen_head, "DAY.SCR", 1},
        StopCase{"fewer than four lines", "", {"3", "2"}, 10, msg::screen_lines, "DAY.SCR", 11},
        StopCase{"too few template lines",
                 "",
                 {"3", "2", "1", "H1", "H2", "H3", "E1"},
                 10,
                 msg::screen_lines,
                 "DAY.SCR",
                 11},
        StopCase{"old bulletin shorter than the header",
                 "3,2,1",
                 {},
                 2,
                 msg::screen_lines,
                 "DAY.SCR",
                 11}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return alphanumeric(info.param.what); });

TEST(NewBulletin, IsNamedInTheBulletinsOwnDirectory) {
  // What follows the last slash or backslash is replaced and the directory stays as written, even
  // with both kinds in one path. A bare drive letter, as in "C:callers.mec", is dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"callers.mec", "callers2.mec"},
      {"C:callers.mec", "callers2.mec"},
      {"c:\\max\\misc\\callers.mec", "c:\\max\\misc\\callers2.mec"},
      {"/bbs/max/misc/callers.mec", "/bbs/max/misc/callers2.mec"},
      {"misc/day\\bull.mec", "misc/day\\callers2.mec"},
  };
  for (const auto& [output, expected] : cases) EXPECT_EQ(new_bulletin_name(output), expected);
}

// A bulletin "callers" that keeps two days or more keeps the day before
// yesterday's as callers2.mec: the new bulletin goes aside.
TEST(NewBulletin, GoesAsideOfTheKeptBulletinsOfABulletinNamedCallers) {
  // callers0.mec is chosen when the file is named callers.mec, in any case, and two days or more
  // are kept. Other names, callers1.mec among them, stay with callers2.mec however many days are
  // kept.
  const struct {
    const char* output;
    int keep_days;
    const char* expected;
  } cases[] = {
      {"callers.mec", 1, "callers2.mec"},
      {"callers.mec", 2, "callers0.mec"},
      {"c:\\max\\CALLERS.MEC", 9, "c:\\max\\callers0.mec"},
      {"/bbs/today.mec", 9, "/bbs/callers2.mec"},
      {"/bbs/callers1.mec", 9, "/bbs/callers2.mec"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(new_bulletin_name(c.output, c.keep_days), c.expected) << c.output << c.keep_days;
  }
}

// The new bulletin is written beside the old one, found as the old one's
// directory is found, and nothing is left in the current directory.
TEST_F(RebuildTest, WritesTheNewBulletinInTheBulletinsDirectory) {
  ASSERT_EQ(::mkdir(t.dir.file("misc").c_str(), 0755), 0);
  // The directory on disk is "misc", so the name must be matched without regard to case and with
  // its backslash taken as a separator.
  t.names.output_file_name = "MISC\\bull.mec";
  t.names.compiled_file_name = "MISC\\bull.bbs";
  t.dir.write("misc/bull.mec", lines_of(old_lines(1, 10)));
  std::vector<std::string> created;
  // This hook just watches: returning 0 lets the file operation go ahead.
  t.files.fault = [&](FileOp op, const std::string& path) {
    if (op == FileOp::open && ends_with(path, new_bulletin_file)) created.push_back(path);
    return 0;
  };
  EXPECT_EQ(rebuild(), 0);
  // An empty list would let the loop below pass without checking a single path.
  ASSERT_FALSE(created.empty());
  for (const std::string& path : created) EXPECT_EQ(path, "misc/callers2.mec");
  EXPECT_FALSE(t.dir.exists("misc/callers2.mec"));
  EXPECT_FALSE(t.dir.exists(new_bulletin_file));
  EXPECT_NE(t.dir.read("misc/bull.mec").find("E1 Smith"), std::string::npos);
}

TEST_F(RebuildTest, StopsWhenTheNewBulletinCannotBeCreatedBesideTheOld) {
  const std::string old = lines_of(old_lines(1, 10));
  t.dir.write("bull.mec", old);
  t.files.fault = [](FileOp op, const std::string& path) {
    return op == FileOp::open && ends_with(path, new_bulletin_file) ? err::permission_denied : 0;
  };
  EXPECT_EQ(rebuild(), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::cannot_create_output);
  EXPECT_EQ(testing::file_line(t.console), "CALLERS2.MEC");
  EXPECT_EQ(t.dir.read("bull.mec"), old);
}

// Only a missing bulletin starts afresh: one that is there but cannot be
// read keeps the day's entries, and the run stops.
TEST_F(RebuildTest, KeepsAnOldBulletinThatCannotBeRead) {
  const std::string old = lines_of(old_lines(1, 10));
  // Opening and reading fail in separate passes, since a bulletin that opens may still fail at its
  // first read; both must end with the same message and the old bytes in place.
  for (FileOp op : {FileOp::open, FileOp::read}) {
    t.dir.write("bull.mec", old);
    t.files.fault = [op](FileOp asked, const std::string& path) {
      return asked == op && ends_with(path, "bull.mec") ? err::permission_denied : 0;
    };
    EXPECT_EQ(rebuild(), 1);
    EXPECT_EQ(testing::status_line(t.console), msg::cannot_create_output);
    EXPECT_EQ(testing::file_line(t.console), "BULL.MEC");
    EXPECT_EQ(t.dir.read("bull.mec"), old);
  }
}

TEST_F(RebuildTest, StopsWhenTheFirstEntryWayCannotCreateTheBulletin) {
  // No old bulletin is written in this test, so the refused open belongs to the way that starts
  // one, and the failure must end the run with the bulletin's name on the file line.
  t.files.fault = [](FileOp op, const std::string& path) {
    return op == FileOp::open && ends_with(path, "bull.mec") ? err::path_file_access_error : 0;
  };
  EXPECT_EQ(rebuild(), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::cannot_create_output);
  EXPECT_EQ(testing::file_line(t.console), "BULL.MEC");
}

}  // namespace
}  // namespace kestrin
