// -CHECK's look at every Format file the rotation can pick, read to the line
// of December whatever the day.
#include "capture/format_file_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::TestRun;

// A Format file of `lines` lines (15 is whole), its months spelt out.
std::string format_file(int lines) {
  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  std::vector<std::string> text{"%1:%3%5", "am", "pm"};
  for (const char* month : months) text.push_back(std::string(month) + " %1, %4");
  text.resize(static_cast<size_t>(lines));
  return testing::crlf_lines(text);
}

// The configuration's SC and FM statements, as they were read.
Settings rotation(const std::vector<GivenStatement>& given) {
  Settings settings;
  settings.given = given;
  return settings;
}

struct FormatCase {
  const char* name;
  std::vector<GivenStatement> given;
  std::vector<std::pair<const char*, std::string>> files;
  std::vector<std::string> errors;    // a part of each, in order
  std::vector<std::string> warnings;  // the same
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

const std::string whole = format_file(15);

const FormatCase format_cases[] = {
    {"EveryFileWhole",
     {{"FM", "day", 1}, {"FM", "night", 2}},
     {{"day.for", whole}, {"night.for", whole}},
     {},
     {}},
    // Found in March as in December: the check reads the whole year.
    {"WithoutDecember",
     {{"FM", "day", 1}, {"FM", "night", 2}},
     {{"day.for", whole}, {"night.for", format_file(14)}},
     {"night.for has no date pattern for December: read line 15 of night.for: the file ends "
      "after line 14 (error 62); a run that uses it in December would stop with \"The Format "
      "file does not exist or is not in the correct format.\""},
     {}},
    {"EndingInAugust",
     {{"FM", "night", 1}},
     {{"night.for", format_file(11)}},
     {"night.for has no date pattern for September: read line 12 of night.for: the file ends "
      "after line 11 (error 62); a run that uses it in the months from September to December "
      "would stop"},
     {}},
    {"WithoutTheAmAndPmTexts",
     {{"FM", "night", 1}},
     {{"night.for", format_file(1)}},
     {"night.for has no time pattern, AM and PM text: read line 2 of night.for: the file ends "
      "after line 1 (error 62); a run that uses it would stop"},
     {}},
    {"WithACharacterCodePage437Lacks",
     {{"FM", "night", 1}},
     {{"night.for", "%1:%3 \xE2\x86\x92\r\n" + whole.substr(whole.find("\r\n") + 2)}},
     {"read line 1 of night.for: the file is UTF-8, and U+2192 has no code page 437 form; a run "
      "that uses it would stop with \"Line 1 holds a character that code page 437 lacks "
      "(U+2192).\""},
     {}},
    // One that cannot be opened gives way to kestrin.for, as in a run.
    {"MissingWithTheDefaultWhole",
     {{"FM", "night", 1}},
     {{"kestrin.for", whole}},
     {},
     {"open night.for: No such file or directory (error 53); a run that picks night.for uses "
      "kestrin.for"}},
    {"MissingWithoutTheDefault",
     {{"FM", "night", 1}},
     {},
     {"open kestrin.for: No such file or directory (error 53); a run that needs kestrin.for "
      "would stop with \"The Format file does not exist or is not in the correct format.\""},
     {"open night.for"}},
    {"NoFormatStatementAndNoDefault", {{"SC", "day", 1}}, {}, {"kestrin.for"}, {}},
    {"TheDefaultShort",
     {},
     {{"kestrin.for", format_file(14)}},
     {"kestrin.for has no date pattern for December"},
     {}},
    // "..." names one Format file after each Screen file of the rotation.
    {"EachScreenFilesOwn",
     {{"SC", "weekday", 1}, {"SC", "weekend", 2}, {"FM", "...", 3}},
     {{"weekday.for", whole}, {"weekend.for", format_file(13)}},
     {"weekend.for has no date pattern for November"},
     {}},
    {"NamedTwiceInAnotherCase",
     {{"FM", "night", 1}, {"FM", "NIGHT", 2}},
     {{"night.for", format_file(14)}},
     {"night.for has no date pattern for December"},
     {}},
};

std::vector<std::string> texts_of(const Findings& findings, Finding::Kind kind) {
  std::vector<std::string> texts;
  for (const Finding& finding : findings) {
    if (finding.kind == kind) texts.push_back(finding.text);
  }
  return texts;
}

void expect_parts(const std::vector<std::string>& texts, const std::vector<std::string>& parts) {
  ASSERT_EQ(texts.size(), parts.size()) << (texts.empty() ? "" : texts.front());
  for (size_t n = 0; n < parts.size(); ++n) {
    EXPECT_NE(texts[n].find(parts[n]), std::string::npos) << texts[n];
  }
}

class FormatFiles : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatFiles, AreReadForEveryMonthOfTheYear) {
  const FormatCase& c = GetParam();
  TestRun t;
  for (const auto& [name, bytes] : c.files) t.dir.write(name, bytes);
  const FormatFilesCheck check = check_format_files(t.context, rotation(c.given), "03-14-1994");
  expect_parts(texts_of(check.findings, Finding::Kind::error), c.errors);
  expect_parts(texts_of(check.findings, Finding::Kind::warning), c.warnings);
}

INSTANTIATE_TEST_SUITE_P(Rotations, FormatFiles, ::testing::ValuesIn(format_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The year's date texts, for the Screen files: each month's pattern filled
// with that month and the day's day and year.
TEST(FormatFiles, GiveTheDateTextOfEveryMonth) {
  TestRun t;
  t.dir.write("night.for", format_file(15));
  const FormatFilesCheck check =
      check_format_files(t.context, rotation({{"FM", "night", 1}}), "03-14-1994");
  ASSERT_EQ(check.dates.size(), 12u);
  EXPECT_EQ(check.dates.front().text, "January 14, 1994");
  EXPECT_EQ(check.dates.back().text, "December 14, 1994");
  EXPECT_EQ(check.dates.back().origin, "December's date pattern of night.for");
}

}  // namespace
}  // namespace kestrin
