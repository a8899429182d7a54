/*
 * Checks how read_last_user takes a caller's name and city from the start of the last user file,
 * which belongs to Maximus and must stay unchanged. The name fills bytes 1 to 36 and the city
 * bytes 37 to 72. The tests build such files byte by byte, run the step through run_step and look
 * at the call's values, at the file afterwards, or at the console when the step stops the run.
 */
#include "capture/last_user.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/messages.h"
#include "support/state_run.h"

namespace kestrin {
namespace {

// A field of 36 bytes: the text, then `fill` bytes.
std::string field(const std::string& text, char fill = '\0') {
  // Pads first and cuts afterwards, so the result has 36 bytes for a text of any length: "Kim"
  // gets 33 fill bytes.
  return (text + std::string(36, fill)).substr(0, 36);
}

struct RecordCase {
  const char* what;
  std::string bytes;  // the whole last user file
  std::string name, city;
};

TEST(LastUser, NameAndCityAreCutAtTheFirstControlCharacterAndTrimmed) {
  const std::string name35(35, 'N');
  const RecordCase cases[] = {
      {"byte 0 ends the name, leftovers dropped",
       field(std::string("John Doe\0old name", 17)) + field("Oslo") + std::string(21, 'x'),
       "John Doe", "Oslo"},
      {"blank padded, blanks at both ends removed",
       field("  Jane Roe", ' ') + field(" Bergen ", ' ') + std::string(21, ' '), "Jane Roe",
       "Bergen"},
      {"35 characters and byte 0 in position 36, the field's last byte",
       name35 + std::string(1, '\0') + field("Rome"), name35, "Rome"},
      {"36 characters fill the field", std::string(36, 'N') + field(std::string(35, 'C') + "\x1A"),
       std::string(36, 'N'), std::string(35, 'C')},
      {"control character in position 1", field("\x0AHidden") + field("\x1F_City"), "", ""},
      {"byte 31 ends, byte 32 does not", field("A B\x1F_C") + field("D E"), "A B", "D E"},
      {"short file: missing bytes read as 0", field("Kim", ' ') + "Pa", "Kim", "Pa"},
      {"empty file", "", "", ""},
      {"the tail after byte 72 has no effect",
       field("Ann") + field("Lyon") + std::string(21, '\x01') + "more bytes", "Ann", "Lyon"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestRun t;
    t.names.last_user_file_name = "lastus.bbs";
    t.dir.write("lastus.bbs", c.bytes);
    // run_step gives -1 when the step returns normally, and the exit status when it ends the run.
    EXPECT_EQ(testing::run_step(t.run, [&] { read_last_user(t.context, t.names, t.run.call); }),
              -1);
    EXPECT_EQ(t.run.call.caller_name, c.name);
    EXPECT_EQ(t.run.call.city, c.city);
    EXPECT_EQ(t.dir.read("lastus.bbs"), c.bytes) << "the Maximus file is only read";
  }
}

TEST(LastUser, ReadOnlyFileIsReadAndLeftAsItWas) {
  testing::TestRun t;
  t.names.last_user_file_name = "LASTUS.BBS";  // found in any letter case
  const std::string bytes = field("Sam") + field("Ulm");
  t.dir.write("lastus.bbs", bytes);
  // Without write permission an open for both reading and writing fails for an ordinary user, so
  // the step has to open the file for reading alone.
  ASSERT_EQ(chmod(t.dir.file("lastus.bbs").c_str(), 0444), 0);
  EXPECT_EQ(testing::run_step(t.run, [&] { read_last_user(t.context, t.names, t.run.call); }), -1);
  EXPECT_EQ(t.run.call.caller_name, "Sam");
  EXPECT_EQ(t.dir.read("lastus.bbs"), bytes);
}

TEST(LastUser, FileThatCannotBeOpenedStopsWithTheLuValue) {
  // A missing file is not created: the file is Maximus's.
  for (const char* lu : {"lastus.bbs", "nodir\\lastus.bbs", ""}) {
    testing::TestRun t;
    t.names.last_user_file_name = lu;
    EXPECT_EQ(testing::run_step(t.run, [&] { read_last_user(t.context, t.names, t.run.call); }), 1)
        << lu;
    EXPECT_EQ(testing::status_line(t.console), msg::last_user_unreadable);
    // The value is shown as configured, in upper case and with its directory: NODIR\LASTUS.BBS for
    // the second one.
    EXPECT_EQ(testing::file_line(t.console), upper_case(lu));
    EXPECT_EQ(t.console.row, 6);
    EXPECT_EQ(t.console.column, 11);
    EXPECT_FALSE(t.dir.exists("lastus.bbs"));
  }
}

}  // namespace
}  // namespace kestrin
