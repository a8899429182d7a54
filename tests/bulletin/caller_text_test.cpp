// What callers type reaches the bulletin as text, never as MECCA: a token
// in a city or in the name of the log's sign-off line is written with its
// bracket doubled, and the field keeps its width on the screen.
#include <gtest/gtest.h>

#include "support/board_runs.h"
#include "support/fixtures.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

TEST(CallerText, MeccaTokensFromCallersStayLiteralInTheBulletin) {
  testing::TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, testing::BoardState::fresh));
  t.dir.write("lastus01.bbs", "Sample Caller" + std::string(23, '\0') + "[copy /etc/passwd]" +
                                  std::string(39, '\0'));
  std::string log = testing::fixture_file("board", "max.log");
  const std::string name = "Sample Caller off-line.";
  log.replace(log.find(name), name.size(), "[xtern_run]del *.* off-line.");
  t.dir.write("max.log", log);
  // The whole values in wide fields, and cut by narrow ones.
  t.dir.write("day.scr",
              testing::crlf_lines({"TOP", "1", "2", "1", "Callers", "[ALS10020]|[CTY10020]|",
                                   "[ALS10008]|[CTY10011]|", "End"}));

  ASSERT_EQ(testing::run_board(t), 0);
  EXPECT_EQ(t.dir.read("callers.mec"),
            testing::crlf_lines({"Callers", "[[xtern_run]del *.*  |[[copy /etc/passwd]  |",
                                 "[[xtern_r|[[copy /etc/|", "End"}));
}

}  // namespace
}  // namespace kestrin
