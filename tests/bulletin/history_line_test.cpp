#include "bulletin/history_line.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/json_reader.h"

namespace kestrin {
namespace {

// Only the name changes; the rest of the line is as for any call.
std::string name_field(const Text& name) {
  CallValues call;
  call.caller_name = name;
  const Text line = utf8_history_line(history_line(call, Settings{}, "1994-03-14"));
  const size_t at = line.find("\"name\":");
  return line.substr(at + 7, line.find(",\"city\"") - at - 7);
}

TEST(HistoryLine, TextsAreJsonStringsInUtf8) {
  const struct {
    Text name;
    std::string field;
  } cases[] = {
      {"Plain", "\"Plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {std::string("nul\0tab\tunit\x1f", 13), "\"nul\\u0000tab\\u0009unit\\u001f\""},
      {"del\x7f", "\"del\\u007f\""},
      {"\x81\xE1\x9B\xB3", "\"\xC3\xBC\xC3\x9F\xC2\xA2\xE2\x94\x82\""},  // üß¢│
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(name_field(c.name), c.field);
    const auto back = testing::read_json_object("{\"n\":" + name_field(c.name) + "}");
    ASSERT_TRUE(back.has_value());
  }
}

// Counts from the log are numbers where the log gives a whole number, and
// null where it gives none: a reader never meets a number as a string.
TEST(HistoryLine, CountsAreNumbersOrNull) {
  const struct {
    Text calls;
    const char* json;
  } cases[] = {
      {"57", "57"}, {"0057", "57"}, {"0", "0"}, {" 7 ", "7"}, {"-3", "-3"},
      {"", "null"}, {"5x", "null"}, {"1.5", "null"}, {"-", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calls);
    CallValues call;
    call.calls = c.calls;
    const Text line = history_line(call, Settings{}, "1994-03-14");
    EXPECT_NE(line.find(std::string(",\"calls\":") + c.json + ","), std::string::npos) << line;
    EXPECT_TRUE(testing::read_json_object(line).has_value()) << line;
  }
}

// Counts the run keeps as floating point are whole numbers of any size in
// the line, never a cast that overflows.
TEST(HistoryLine, CountedFilesAreWholeNumbersOfAnySize) {
  const struct {
    float files;
    const char* json;
  } cases[] = {
      {3.0f, "3"}, {0.0f, "0"}, {-0.0f, "0"},
      {1180591620717411303424.0f, "1180591620717411303424"},  // 2^70
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    CallValues call;
    call.files_downloaded = c.files;
    const Text line = history_line(call, Settings{}, "1994-03-14");
    EXPECT_NE(line.find(std::string(",\"files_down\":") + c.json + ","), std::string::npos)
        << line;
    EXPECT_TRUE(testing::read_json_object(line).has_value()) << line;
  }
}

TEST(HistoryLine, OneLineWithItsLineEnd) {
  CallValues call;
  call.messages = 3;
  call.files_downloaded = 2.75f;
  call.kilobytes_downloaded = 158;
  call.bulletin_entries = "4";
  Settings settings;
  settings.nd = " 2 ";
  const Text line = utf8_history_line(history_line(call, settings, "1994-03-14"));
  EXPECT_EQ(line,
            "{\"date\":\"1994-03-14\",\"logon\":\"\",\"logoff\":\"\",\"node\":2,\"name\":\"\","
            "\"city\":\"\",\"alias\":\"\",\"user\":null,\"calls\":null,\"minutes\":null,"
            "\"speed\":null,\"messages\":3,\"files_down\":2,\"kb_down\":158,\"files_up\":0,"
            "\"kb_up\":0,\"entry\":4}\n");
}

}  // namespace
}  // namespace kestrin
