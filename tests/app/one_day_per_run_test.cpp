// A run that passes midnight belongs to the day it began on: the date is
// read once, at the start, and only the elapsed time reads the clock again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/state_run.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(OneDayPerRun, ARunThatPassesMidnightGivesTheValuesOfTheDayItBegan) {
  testing::TestRun t;
  ASSERT_TRUE(testing::prepare_board(t, testing::BoardState::same_day));
  // The first reading a hundredth before midnight, every later one after it.
  auto readings = std::make_shared<int>(0);
  const int status = testing::run_board(t, {}, {}, [&](kestrin::Run& run) {
    run.context.clock = [readings] {
      return ++*readings == 1 ? ClockReading{1994, 3, 14, 23, 59, 59, 99}
                              : ClockReading{1994, 3, 15, 0, 0, 0, 50};
    };
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::status_line(t.console), "Job completed in .5 seconds.");
  EXPECT_EQ(*readings, 2) << "the start and the end of the run";
  const std::string bulletin = t.dir.read("callers.mec");
  EXPECT_EQ(count_of(bulletin, "Sample Caller"), 2) << "the day's bulletin goes on";
  EXPECT_EQ(count_of(bulletin, "Mar 14 1994"), 1);
  EXPECT_EQ(testing::record_texts(t.dir.read("kestrin.dat"), 1)[0], "03-14-1994");
}

}  // namespace
}  // namespace kestrin
