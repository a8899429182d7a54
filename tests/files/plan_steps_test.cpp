// The steps of a plan, made by the run that noted them or by a later one:
// each made once, none made to a file another hand has changed, the bulletin
// never missing under its name while the plan moves it on, and no leftover
// under a name of the plan's written through. On a disk whose looks fail, a
// look that fails is a failure, never a file taken for missing; a step of
// the run that cannot be made stops it before a later step takes the name
// of the file it was to keep; and a failure while the steps are prepared
// leaves no new file.
#include "files/plan_steps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/faulty_disk.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using Kind = PlanStep::Kind;
using testing::error_of;

struct PlanSteps : ::testing::Test, testing::OnAFaultyDisk {
  // The identity a step carries: the file as it is now.
  FileIdentity identity(const std::string& name) {
    EntryInfo info;
    EXPECT_EQ(real_disk().lstat(dir.file(name), info), 0) << name;
    return {info.device, info.inode, info.size, info.modified_ns};
  }
  PlanStep move(const std::string& from, const std::string& to) {
    return {Kind::move, dir.file(to), dir.file(from), identity(from)};
  }
  PlanStep removal(const std::string& name) {
    return {Kind::remove, dir.file(name), "", identity(name)};
  }
  std::string read(const std::string& name) const {
    return dir.exists(name) ? dir.read(name) : "(missing)";
  }
};

// A run that ended in the middle of its steps, or one that made them all,
// is followed by one that makes what is left, and only that.
TEST_F(PlanSteps, AStepMadeBeforeIsNotMadeAgain) {
  dir.write("a.mec.new", "new a");
  dir.write("a.mec", "old a");
  dir.write("b.mec.new", "new b");
  dir.write("gone.txt", "gone");
  const std::vector<PlanStep> steps = {move("a.mec.new", "a.mec"), move("b.mec.new", "b.mec"),
                                       removal("gone.txt")};
  fs::rename(dir.file("a.mec.new"), dir.file("a.mec"));  // made before the run ended
  EXPECT_EQ(carry_out_steps(files, steps, StepsOf::a_note), 2);
  EXPECT_EQ(read("a.mec") + " " + read("b.mec") + " " + read("gone.txt"), "new a new b (missing)");
  // Files of those names that another hand made since are not the steps'.
  dir.write("a.mec.new", "newer a");
  dir.write("gone.txt", "made again");
  EXPECT_EQ(carry_out_steps(files, steps, StepsOf::a_note), 0);
  EXPECT_EQ(read("a.mec") + " " + read("a.mec.new") + " " + read("gone.txt"),
            "new a newer a made again");
}

TEST_F(PlanSteps, AStepWhoseFileChangedIsLeftAlone) {
  dir.write("a.mec.new", "new a");
  dir.write("a.mec", "old a");
  dir.write("list.tmp", "list");
  dir.write("copied.new", "copied");
  const std::vector<PlanStep> steps = {move("a.mec.new", "a.mec"), removal("list.tmp"),
                                       move("copied.new", "copied")};
  dir.write("a.mec.new", "rewritten by another program");
  dir.write("list.tmp", "written again");
  fs::remove(dir.file("copied.new"));  // neither where it was nor where it was to go
  EXPECT_EQ(carry_out_steps(files, steps, StepsOf::a_note), 0);
  EXPECT_EQ(read("a.mec") + " " + read("a.mec.new"), "old a rewritten by another program");
  EXPECT_EQ(read("list.tmp"), "written again");
  EXPECT_FALSE(dir.exists("copied"));
}

// The day's bulletin kept as the day before's while the new one takes its
// name: a caller who opens the bulletin at any moment finds one.
TEST_F(PlanSteps, AMoveWhoseSourceAnotherMoveRefillsKeepsBothNamesUntilThen) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "with hard links" : "without hard links");
    dir.write("callers.mec", "yesterday");
    dir.write("callers0.mec", "today");
    dir.write("callers1.mec.new", "a leftover");
    const FileIdentity yesterday = identity("callers.mec");
    const std::vector<PlanStep> steps = {move("callers.mec", "callers1.mec"),
                                         move("callers0.mec", "callers.mec")};
    bool missing = false;
    fault = [&](const std::string& op, const std::string&) {
      if (op == "link" && !links) return EPERM;
      missing = missing || !dir.exists("callers.mec");
      return 0;
    };
    EXPECT_EQ(carry_out_steps(files, steps, StepsOf::this_run), 2);
    fault = nullptr;
    EXPECT_TRUE(!links || !missing) << "callers.mec was missing between the moves";
    EXPECT_EQ(read("callers1.mec") + " " + read("callers.mec"), "yesterday today");
    EXPECT_EQ(identity("callers1.mec"), yesterday) << "moved, not copied";
    EXPECT_FALSE(dir.exists("callers0.mec"));
    EXPECT_FALSE(dir.exists("callers1.mec.new")) << "the leftover is gone";
    EXPECT_EQ(carry_out_steps(files, steps, StepsOf::a_note), 0);
  }
}

// A NAME.new of the plan's is made afresh: a leftover of that name, even a
// link to another file, is replaced and nothing is written through it.
TEST_F(PlanSteps, ALeftoverNewFileIsReplacedAndNeverWrittenThrough) {
  dir.write("victim.txt", "victim");
  fs::create_symlink(dir.file("victim.txt"), dir.file("small.dat.new"));
  const PlannedChange write{PlannedChange::Kind::write, dir.file("small.dat"),
                            std::make_shared<const std::string>("small"), "", {}, 0, false};
  const std::vector<PlanStep> steps = prepare_steps(files, {write}, {}, "");
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(read("victim.txt"), "victim");
  EXPECT_EQ(carry_out_steps(files, steps, StepsOf::this_run), 1);
  EXPECT_EQ(read("small.dat"), "small");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("small.dat.new"))));
  EXPECT_EQ(read("victim.txt"), "victim");
}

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
