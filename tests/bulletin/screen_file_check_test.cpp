// -CHECK's look at every Screen file of the rotation: each read as a run
// reads it and each template line expanded with the longest caller, plain
// and full of brackets, and with each date of the year.
#include "bulletin/screen_file_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::TestRun;

// The Screen file of the test installation with one piece replaced.
std::string day_scr_with(const std::string& from, const std::string& to) {
  std::string bytes = testing::fixture_file("board", "day.scr");
  if (!from.empty()) bytes.replace(bytes.find(from), from.size(), to);
  return bytes;
}

const std::string entry_line =
    "[CLN10004][NME10013][CTY10011][LON10008][LOF10008][MNS10005][DLO01004]";

// A rotation of three Screen files, the first two whole.
Settings rotation_of_three() {
  Settings settings;
  settings.given = {{"SC", "monday", 1}, {"SC", "tuesday", 2}, {"SC", "third", 3}};
  return settings;
}

struct ThirdCase {
  const char* name;
  std::string third;    // the bytes of third.scr; none: not there
  const char* finding;  // all of it
};

void PrintTo(const ThirdCase& c, std::ostream* out) { *out << c.name; }

const ThirdCase third_cases[] = {
    {"PrefixWithoutItsClosingPair", day_scr_with(entry_line, "[NME10013][-(no end"),
     "line 7 of third.scr: the \"[-\" has no \"-]\" after the field [NME10013]; a run that uses "
     "it would stop with \"A '[-' command in the Screen file does not have a closing bracket.\""},
    {"SuffixWithoutItsClosingPair", day_scr_with(entry_line, "[NME10013][+(no end"),
     "line 7 of third.scr: the \"[+\" has no \"+]\" after the field [NME10013]; a run that uses "
     "it would stop with \"A '[+' command in the Screen file does not have a closing bracket.\""},
    {"FillWithoutItsClosingPair", day_scr_with(entry_line, "[NME10013][=.no end"),
     "line 7 of third.scr: the \"[=\" has no \"=]\" after the field [NME10013]; a run that uses "
     "it would stop with \"A '[=' command in the Screen file does not have a closing bracket.\""},
    {"FieldCutShortAtTheLinesEnd", day_scr_with(entry_line, "[NME1013"),
     "line 7 of third.scr: the field [NME1013 is cut short by the end of the line (error 5); a "
     "run that uses it would stop with \"Not enough lines in Screen file, check lines 2, 3, and "
     "4.\""},
    {"NegativeWidth", day_scr_with(entry_line, "[NME101-1]"),
     "line 7 of third.scr: the field [NME101-1] has a negative width (error 5); a run that uses "
     "it would stop with \"Not enough lines in Screen file, check lines 2, 3, and 4.\""},
    {"CountsLargerThanTheFile", day_scr_with("TOP\r\n2\r\n1\r\n1", "TOP\r\n2\r\n1\r\n9"),
     "read line 9 of third.scr: the file ends after line 8 (error 62); a run that uses it would "
     "stop with \"Not enough lines in Screen file, check lines 2, 3, and 4.\""},
    {"ACountOf0", day_scr_with("TOP\r\n2", "TOP\r\n0"),
     "lines 2 to 4 of third.scr give 0 header, 1 entry and 1 footer lines; none may be 0; a run "
     "that uses it would stop with \"The first three lines in the Screen file are not "
     "correct.\""},
    {"HeadCutShort", "TOP\r\n2\r\n",
     "read line 3 of third.scr: the file ends after line 2 (error 62); a run that uses it would "
     "stop with \"Not enough lines in Screen file, check lines 2, 3, and 4.\""},
    {"ACharacterCodePage437Lacks", day_scr_with("Callers of", "Callers \xE2\x80\x94 of"),
     "read line 5 of third.scr: the file is UTF-8, and U+2014 has no code page 437 form; a run "
     "that uses it would stop with \"Line 5 holds a character that code page 437 lacks "
     "(U+2014).\""},
    {"NotThere", "",
     "open third.scr: No such file or directory (error 53); a run that uses it would stop with "
     "\"The Screen file does not exist.\""},
    // The closing pair in a caller's bracket-full name hides no missing one:
    // the plain caller's expansion finds it.
    {"ClosingPairOnlyInACallersValue", day_scr_with(entry_line, "[NOD10003][-( [NME10040]"),
     "line 7 of third.scr: the \"[-\" has no \"-]\" after the field [NOD10003]; a run that uses "
     "it would stop with \"A '[-' command in the Screen file does not have a closing bracket.\""},
};

class ThirdScreenFile : public ::testing::TestWithParam<ThirdCase> {};

TEST_P(ThirdScreenFile, IsFoundBrokenWhicheverDayItIs) {
  const ThirdCase& c = GetParam();
  TestRun t;
  const std::string whole = day_scr_with("", "");
  t.dir.write("monday.scr", whole);
  t.dir.write("tuesday.scr", whole);
  if (!c.third.empty()) t.dir.write("third.scr", c.third);
  const Findings findings = screen_file_findings(t.context, rotation_of_three(), "03-14-1994", {});
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].kind, Finding::Kind::error);
  EXPECT_EQ(findings[0].text, c.finding);
}

INSTANTIATE_TEST_SUITE_P(Faults, ThirdScreenFile, ::testing::ValuesIn(third_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every line is looked at: two broken lines are two findings; whole files,
// named twice, none.
TEST(ScreenFiles, EachBrokenLineIsAFindingOfItsOwn) {
  TestRun t;
  t.dir.write("monday.scr", day_scr_with("", ""));
  t.dir.write("tuesday.scr", day_scr_with("", ""));
  std::string third = day_scr_with(entry_line, "[NME10013][-(no end");
  third.replace(third.find("[FDL01003] files"), 16, "[FDL0100");
  t.dir.write("third.scr", third);
  const Findings findings = screen_file_findings(t.context, rotation_of_three(), "03-14-1994", {});
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].text.rfind("line 7 of third.scr", 0), 0u) << findings[0].text;
  EXPECT_EQ(findings[1].text.rfind("line 8 of third.scr", 0), 0u) << findings[1].text;

  Settings twice;
  twice.given = {{"SC", "monday", 1}, {"SC", "MONDAY", 2}, {"SC", "tuesday", 3}};
  EXPECT_TRUE(screen_file_findings(t.context, twice, "03-14-1994", {}).empty());
}

// A date text of the sysop's may hold a token field, filled in after it:
// one that is broken breaks the line on the days that show it.
TEST(ScreenFiles, AreTriedWithEachDateOfTheYear) {
  TestRun t;
  for (const char* name : {"monday.scr", "tuesday.scr", "third.scr"}) {
    t.dir.write(name, day_scr_with("", ""));
  }
  const std::vector<DateSample> dates{{"March 14, 1994", "March's date pattern of day.for"},
                                      {"[NOD10003][-", "December's date pattern of day.for"}};
  const Findings findings =
      screen_file_findings(t.context, rotation_of_three(), "03-14-1994", dates);
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0].text,
            "line 5 of monday.scr with December's date pattern of day.for: the \"[-\" has no "
            "\"-]\" after the field [NOD10003]; a run that uses it would stop with \"A '[-' "
            "command in the Screen file does not have a closing bracket.\"");
}

}  // namespace
}  // namespace kestrin
