/*
 * Checks the step that reads a speed and a veto from the first two lines of the control file. Each
 * case runs the step under its trap in a new TestRun and then looks at the exit status, the stored
 * texts and the file name kept for later steps. A veto ends the run, while a file that cannot be
 * read does not.
 */
#include "capture/control_file.h"

#include <gtest/gtest.h>

#include "core/messages.h"
#include "support/state_run.h"

namespace kestrin {
namespace {

// The control file step under its trap: the exit status of a stop, -1 otherwise.
int read_control_file_of(testing::TestRun& t) {
  return testing::run_step(
      t.run, [&] { read_control_file(t.context, t.run.settings, t.names, t.run.eligibility); });
}

// The speed and veto are expected exactly as written, blanks included, since "1 " must be kept but
// must not veto.
struct ControlCase {
  const char* what;
  std::string contents;
  const char* speed;
  const char* veto;
  bool vetoed;
};

TEST(ControlFile, OnlyASecondLineOfExactlyOneVetoes) {
  const ControlCase cases[] = {
      {"veto", testing::crlf_lines({"2400", "1"}), "2400", "1", true},
      {"veto without a final line break", "9600\r\n1", "9600", "1", true},
      {"single line: a speed and no veto", testing::crlf_lines({"14400"}), "14400", "", false},
      {"trailing blank", testing::crlf_lines({"2400", "1 "}), "2400", "1 ", false},
      {"leading blank", testing::crlf_lines({"2400", " 1"}), "2400", " 1", false},
      {"zero", testing::crlf_lines({"2400", "0"}), "2400", "0", false},
      {"lines after the second are not read", testing::crlf_lines({"", "2", "1"}), "", "2", false},
      {"empty file", "", "", "", false},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestRun t;
    t.run.settings.cf = "ctl.txt";
    t.dir.write("ctl.txt", c.contents);
    // A veto is a stop with exit status 0, not an error; -1 means the run goes on.
    EXPECT_EQ(read_control_file_of(t), c.vetoed ? 0 : -1);
    EXPECT_EQ(t.run.eligibility.control_speed, c.speed);
    EXPECT_EQ(t.run.eligibility.control_veto, c.veto);
    EXPECT_EQ(t.names.control_file_name, "ctl.txt");
    EXPECT_EQ(t.dir.read("ctl.txt"), c.contents) << "the control file is only read here";
    if (c.vetoed) {
      EXPECT_EQ(testing::status_line(t.console), msg::vetoed);
      EXPECT_EQ(testing::file_line(t.console), "CTL.TXT");
      EXPECT_EQ(t.console.row, 6);
      EXPECT_EQ(t.console.column, 11);
    }
  }
}

TEST(ControlFile, UnreadableControlFileNamesTheStandInAndGoesOn) {
  // Covers a missing file, an empty name and a directory that does not exist; all three must end
  // alike.
  for (const char* cf : {"ctl.txt", "", "nodir\\ctl.txt"}) {
    SCOPED_TRACE(cf);
    testing::TestRun t;
    t.run.settings.cf = cf;
    EXPECT_EQ(read_control_file_of(t), -1);
    EXPECT_EQ(t.names.control_file_name, "(bad()ks.(x)");
    EXPECT_EQ(t.run.eligibility.control_speed, "");
    EXPECT_EQ(t.run.eligibility.control_veto, "");
    EXPECT_FALSE(t.dir.exists("(bad()ks.(x)")) << "the stand-in is made only at the end";
  }
}

}  // namespace
}  // namespace kestrin
