#include "capture/date_time_text.h"

#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/traps.h"
#include "files/file_services.h"
#include "support/state_run.h"

namespace kestrin {
namespace {

// A Format file: time pattern, AM and PM texts, then one date pattern per
// month, `months` of them, each "month m" unless given.
std::string format_file(const std::string& time_pattern, const std::string& am,
                        const std::string& pm, int months = 12,
                        const char* date_pattern = nullptr) {
  std::string lines = testing::crlf_lines({time_pattern, am, pm});
  for (int m = 1; m <= months; ++m) {
    lines += (date_pattern ? date_pattern : "month " + std::to_string(m)) + "\r\n";
  }
  return lines;
}

struct DateCase {
  ClockReading day;
  const char* pattern;
  const char* text;
};

TEST(DateText, PlaceholdersAreFilledInRounds) {
  const ClockReading march5{1994, 3, 5}, march12{1994, 3, 12};
  const DateCase cases[] = {
      {march5, "%1.%2.%4", "05.03.1994"},
      {march5, "%2/%1/%3", "03/05/94"},
      {march5, "%4-%4 %3", "1994-1994 94"},  // the second "%4" in the next round
      {march5, "%4%1", "199405"},            // "%4" comes last in a round
      {march5, "%5 %6 100%", "%5 %6 100%"},
      {march5, "", ""},
      {march12, "%%1", "122"},  // the first round makes a "%1" of "%12"
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    testing::TestRun t;
    t.now = c.day;
    t.names.format_file_name = "day.for";
    t.dir.write("day.for", format_file("%1", "am", "pm", 12, c.pattern));
    EXPECT_EQ(make_date_text(t.context, t.names), c.text);
    EXPECT_EQ(t.context.trap, Trap::format) << "the trap stays armed into the log scan";
  }
}

TEST(DateText, EachMonthTakesItsOwnLine) {
  const std::pair<ClockReading, const char*> cases[] = {
      {{1994, 12, 31}, "month 12"},
      {{1995, 1, 1}, "month 1"},
      {{1995, 2, 28}, "month 2"},
      {{1995, 3, 1}, "month 3"},
  };
  for (const auto& [day, line] : cases) {
    testing::TestRun t;
    t.now = day;
    t.names.format_file_name = "day.for";
    t.dir.write("day.for", format_file("%1", "am", "pm"));
    EXPECT_EQ(make_date_text(t.context, t.names), line);
  }
}

// make_date_text under its trap: the text, or the exit status of the stop.
struct DateOutcome {
  int status = -1;
  Text text;
};

DateOutcome date_outcome(testing::TestRun& t) {
  static Text made;
  made.clear();
  const int status = testing::run_step(t.run, [&] { made = make_date_text(t.context, t.names); });
  return {status, made};
}

TEST(DateText, MissingFormatFileFallsBackToTheDefaultOnce) {
  testing::TestRun t;
  t.names.format_file_name = "c:\\bbs\\gone.for";
  t.dir.write("kestrin.for", format_file("%2h%3", "am", "pm"));
  const DateOutcome outcome = date_outcome(t);
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.text, "month 3");
  EXPECT_EQ(t.names.format_file_name, "kestrin.for");
  EXPECT_EQ(make_time_text(t.context, t.names, "18:12:30"), "18h12") << "the time texts use it too";
}

// A character the bulletin cannot show is a fault of the file itself: no
// fallback to the default, which is there.
TEST(DateText, Utf8FormatFileWithACharacterCodePage437LacksStopsNamingIt) {
  testing::TestRun t;
  t.names.format_file_name = "day.for";
  t.dir.write("day.for", format_file("%1", "am", "pm", 12, "%1 M\xc3\xa4rz \xcf\xa0"));
  t.dir.write("kestrin.for", format_file("%1", "am", "pm"));
  EXPECT_EQ(date_outcome(t).status, 1);
  EXPECT_EQ(testing::status_line(t.console),
            "Line 4 holds a character that code page 437 lacks (U+03E0).");
  EXPECT_EQ(testing::file_line(t.console), "DAY.FOR");
}

TEST(DateText, BadFormatFileStopsNamingTheDefault) {
  struct Case {
    const char* what;
    const char* configured;  // contents of day.for, nullptr for none
    const char* fallback;    // contents of kestrin.for, nullptr for none
  };
  const std::string fourteen = format_file("%1", "am", "pm", 11);
  const std::string full = format_file("%1", "am", "pm");
  const std::string two_lines = testing::crlf_lines({"%1", "am"});
  const Case cases[] = {
      {"neither file exists", nullptr, nullptr},
      // The failed read is tried again on the file already open.
      {"14 lines in December, the default would do", fourteen.c_str(), full.c_str()},
      {"fewer than three lines", two_lines.c_str(), full.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestRun t;
    t.now = {1994, 12, 24};
    t.names.format_file_name = "day.for";
    if (c.configured) t.dir.write("day.for", c.configured);
    if (c.fallback) t.dir.write("kestrin.for", c.fallback);
    EXPECT_EQ(date_outcome(t).status, 1);
    EXPECT_EQ(testing::status_line(t.console), msg::bad_format_file);
    // The sysop's own Format file, which failed first (the cause tells both).
    EXPECT_EQ(testing::file_line(t.console), "DAY.FOR");
    EXPECT_EQ(t.console.row, 6);
    EXPECT_EQ(t.console.column, 11);
  }
  // Fourteen lines serve January to November.
  testing::TestRun november;
  november.now = {1994, 11, 30};
  november.names.format_file_name = "day.for";
  november.dir.write("day.for", fourteen);
  EXPECT_EQ(date_outcome(november).text, "month 11");
}

struct TimeCase {
  const char* pattern;
  const char* am;
  const char* log_time;
  const char* text;
};

TEST(TimeText, PlaceholdersAndTheSevenCharacterRule) {
  const TimeCase cases[] = {
      {"%1 %2 %3 %4 %5", "AM", "00:30:15", "0 00 30 15 AM"},
      {"%1 %2 %3 %4 %5", "AM", "11:59:59", "11 11 59 59 AM"},
      {"%1 %2 %3 %4 %5", "AM", "12:05:00", "12 12 05 00 PM"},
      {"%1 %2 %3 %4 %5", "AM", "13:05:00", "1 13 05 00 PM"},
      {"%1 %2 %3 %4 %5", "AM", "23:00:00", "11 23 00 00 PM"},
      {"%1:%3 %1", "am", "09:05:00", "9:05 9"},  // the second "%1" in the next round
      {" %1:%3%5", "am", "09:05:00", " 9:05am"},
      {" %1:%3%5", "am", "10:05:00", "10:05am"},
      {" %1:%3", "am", "09:05:00", " 9:05"},
      {" %2:%3:%4", "am", "18:12:30", "8:12:30"},
      {"%5 %5", "2", "08:00:00", "PM PM"},  // an AM text "2" becomes the PM text
      {"%6 100%", "am", "08:00:00", "%6 100%"},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " at " + c.log_time);
    testing::TestRun t;
    t.names.format_file_name = "day.for";
    t.dir.write("day.for", format_file(c.pattern, c.am, "PM"));
    EXPECT_EQ(make_time_text(t.context, t.names, c.log_time), c.text);
    EXPECT_EQ(t.names.format_file, no_file) << "closed before it returns";
  }
}

TEST(TimeText, AnAmTextHoldingItsOwnPlaceholderStopsAfterAHundredRounds) {
  testing::TestRun t;
  t.names.format_file_name = "day.for";
  t.dir.write("day.for", format_file("%5", "x%5", "PM"));
  EXPECT_EQ(make_time_text(t.context, t.names, "08:00:00"), std::string(100, 'x') + "%5");
}

// The bound on the rounds is for values that bring a placeholder back; a
// long pattern of plain placeholders is filled whole.
TEST(TimeText, EveryPlaceholderOfALongPatternIsFilled) {
  std::string pattern, text;
  for (int i = 0; i < 150; ++i) {
    pattern += "%1%5";
    text += "9am";
  }
  testing::TestRun t;
  t.names.format_file_name = "day.for";
  t.dir.write("day.for", format_file(pattern, "am", "pm"));
  EXPECT_EQ(make_time_text(t.context, t.names, "09:05:00"), text);
}

TEST(TimeText, UnreadableFormatFileIsHandledByTheCallersTrap) {
  testing::TestRun t;
  t.names.format_file_name = "day.for";
  t.dir.write("day.for", testing::crlf_lines({"%1", "am"}));
  arm(t.context, Trap::log);
  EXPECT_EQ(testing::run_step(t.run, [&] { make_time_text(t.context, t.names, "08:00:00"); }), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::log_missing);
}

TEST(TimeText, FormatTrapClosesTheFileTheTimeTextHolds) {
  testing::TestRun t;
  t.names.format_file_name = "short.for";
  t.dir.write("short.for", testing::crlf_lines({"%1", "am"}));
  t.dir.write("kestrin.for", format_file("%2.%3", "am", "pm"));
  arm(t.context, Trap::format);
  static Text made;
  EXPECT_EQ(
      testing::run_step(t.run, [&] { made = make_time_text(t.context, t.names, "08:30:00"); }), -1);
  EXPECT_EQ(made, "08.30");
  EXPECT_NO_THROW(delete_files(t.files, "short.for")) << "not left open";
}

}  // namespace
}  // namespace kestrin
