// The steps of a plan on a disk whose looks fail: a look that fails is a
// failure, never a file taken for missing; a step of the run that cannot
// be made stops it before a later step takes the name of the file it was
// to keep; and a failure while the steps are prepared leaves no new file.
#include "files/plan_steps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "support/error_of.h"
#include "support/faulty_disk.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::error_of;

// The day before's bulletin kept as callers1.mec, and the new one in its
// place, as the first run of a day plans them.
struct KeptDay : ::testing::Test, testing::OnAFaultyDisk {
  KeptDay() {
    dir.write("callers.mec", "the day before");
    dir.write("callers0.mec", "today");
  }
  PlannedChange move(const std::string& from, const std::string& to) {
    PlannedChange change;
    change.kind = PlannedChange::Kind::move;
    change.path = dir.file(to);
    change.from = dir.file(from);
    return change;
  }
  std::vector<PlanStep> prepared() {
    return prepare_steps(
        files, {move("callers.mec", "callers1.mec"), move("callers0.mec", "callers.mec")}, {}, "");
  }
};

TEST_F(KeptDay, ALookThatFailsStopsTheStepsOfARunOrOfANote) {
  for (const StepsOf whose : {StepsOf::this_run, StepsOf::a_note}) {
    const std::vector<PlanStep> steps = prepared();
    refuse("lstat", "/callers.mec", EIO);
    EXPECT_EQ(error_of([&] { carry_out_steps(files, steps, whose); }), err::device_io_error);
    fault = nullptr;
    EXPECT_EQ(dir.read("callers.mec"), "the day before") << "no later step was made";
    EXPECT_EQ(dir.read("callers0.mec"), "today");
    EXPECT_EQ(carry_out_steps(files, steps, StepsOf::a_note), 2) << "the next run makes them";
    EXPECT_EQ(dir.read("callers1.mec"), "the day before");
    EXPECT_EQ(dir.read("callers.mec"), "today");
    dir.write("callers.mec", "the day before");
    dir.write("callers0.mec", "today");
  }
}

// A file the run has just prepared that is not where it was is another
// hand's doing: the day before's bulletin is not replaced unkept.
TEST_F(KeptDay, AStepOfTheRunWhoseFileIsNotThereStopsItBeforeTheNextStep) {
  const std::vector<PlanStep> steps = prepared();
  refuse("lstat", "/callers.mec", ENOENT);
  EXPECT_EQ(error_of([&] { carry_out_steps(files, steps, StepsOf::this_run); }),
            err::file_not_found);
  fault = nullptr;
  EXPECT_EQ(dir.read("callers.mec"), "the day before");
  EXPECT_FALSE(dir.exists("callers1.mec"));
}

TEST_F(KeptDay, AFailedLookAtANewFileLeavesNoNewFile) {
  refuse("lstat", "/callers.mec.new", EIO);
  PlannedChange write;
  write.path = dir.file("callers.mec");
  write.bytes = std::make_shared<const std::string>("new");
  EXPECT_EQ(error_of([&] { prepare_steps(files, {write}, {}, ""); }), err::device_io_error);
  EXPECT_FALSE(dir.exists("callers.mec.new"));
  EXPECT_EQ(dir.read("callers.mec"), "the day before");
}

}  // namespace
}  // namespace kestrin
