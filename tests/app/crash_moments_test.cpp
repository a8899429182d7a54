// A run that ends abruptly just before any one of its file operations, or
// just after its end: by a crash, which keeps what was written, or by a
// power cut, which also loses what no fsync made durable. Either way the
// bulletin is still there and whole, the data file holds the variables of
// one run, never a mix, and the day's totals count the call exactly when
// the bulletin lists it (or the replacement the data file notes, which the
// next run finishes). A rerun for the same session then leaves the call
// listed once and counted once, as a run that was never cut short leaves
// it. A disk that fills up in the middle of a write is taken at every
// write that needs room: the refused write leaves its file as it was.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/plan_note.h"
#include "support/board_runs.h"
#include "support/cut_run.h"
#include "support/fault_moments.h"
#include "support/full_disk.h"
#include "support/power_cut.h"
#include "support/state_run.h"
#include "support/system_call_hooks.h"
#include "text/checksum.h"

namespace kestrin {
namespace {

using testing::BoardState;
using testing::FileOperation;
using testing::TestRun;

using testing::Ending;
using testing::crashed;

constexpr const char* history_file = "callers.jsonl";

std::optional<std::string> bulletin_in(const TestRun& t) {
  if (!t.dir.exists("callers.mec")) return std::nullopt;
  return t.dir.read("callers.mec");
}

// Of the run that is not cut short.
struct Moments {
  std::vector<FileOperation> operations;
  std::vector<std::string> lengthening_writes;  // the files they lengthen
  std::optional<std::string> old_bulletin, new_bulletin;
  std::string new_data;
  std::string old_history, new_history;  // of a board with HI
  // The first ten records of every data file the run may leave: the one
  // before it, and each that it puts in its place.
  std::set<std::string> data_states;
};

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool is_new_data_file(const std::string& path) {
  return path.size() >= 15 && path.compare(path.size() - 15, 15, "kestrin.dat.new") == 0;
}

Moments moments_of(const TestRun& base) {
  Moments m;
  m.old_bulletin = bulletin_in(base);
  m.old_history = base.dir.read(history_file);
  m.data_states.insert(testing::ten_records(base.dir.read("kestrin.dat")));
  TestRun t;
  testing::copy_directory(base.dir.path(), t.dir.path());
  t.files.room = testing::record_lengthening_writes(m.lengthening_writes);
  const FaultHook record = testing::record_operations(m.operations);
  const auto record_and_note_data = [&](FileOp op, const std::string& path) {
    // Asked just before the new data file takes the data file's name.
    if (op == FileOp::rename && is_new_data_file(path)) {
      m.data_states.insert(testing::ten_records(t.dir.read("kestrin.dat.new")));
    }
    return record(op, path);
  };
  EXPECT_EQ(testing::run_board(t, {}, record_and_note_data), 0);
  t.files.room = nullptr;
  m.new_bulletin = bulletin_in(t);
  m.new_data = t.dir.read("kestrin.dat");
  m.new_history = t.dir.read(history_file);
  return m;
}

std::string moment_name(const Moments& m, size_t k) {
  if (k > m.operations.size()) return "after the last operation";
  return "before operation " + std::to_string(k) + ", " + describe(m.operations[k - 1]);
}

// Which bulletins a run cut short may leave.
using Allowed = std::function<bool(const Moments&, const std::optional<std::string>&)>;

// A run that completed has its bulletin on disk, also when the power fails
// right after it.
bool new_whole(const Moments& m, const std::optional<std::string>& left) {
  return left == m.new_bulletin;
}

bool old_or_new_whole(const Moments& m, const std::optional<std::string>& left) {
  return left.has_value() && (left == m.old_bulletin || left == m.new_bulletin);
}


// Whether the data file notes the file at `fresh` ("callers2.mec") as the
// one to take the bulletin's name, in a move still to be made.
bool notes_replacement_by(const std::string& data, const std::string& fresh) {
  struct stat st {};
  if (::lstat(fresh.c_str(), &st) != 0) return false;
  const FileIdentity identity{st.st_dev, st.st_ino, st.st_size,
                              st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
  const std::vector<std::string> records = testing::record_texts(data, 64);
  const std::vector<PlanStep> steps =
      noted_steps(std::vector<Text>(records.begin() + 11, records.end()));
  return std::any_of(steps.begin(), steps.end(), [&](const PlanStep& step) {
    return step.kind == PlanStep::Kind::move && ends_with(step.path, "/callers.mec") &&
           ends_with(step.from, "/callers2.mec") && step.identity == identity;
  });
}

// The call is counted exactly when the bulletin lists it: the bulletin
// itself, or the replacement the data file notes, which the next run makes.
void expect_totals_agree_with_bulletin(const TestRun& t, const Moments& m) {
  const std::string data = t.dir.read("kestrin.dat");
  const bool counted = testing::ten_records(data) == testing::ten_records(m.new_data);
  bool listed = bulletin_in(t) == m.new_bulletin;
  if (!listed && t.dir.exists("callers2.mec")) {
    listed = t.dir.read("callers2.mec") == m.new_bulletin &&
             notes_replacement_by(data, t.dir.file("callers2.mec"));
  }
  EXPECT_EQ(counted, listed) << (counted ? "the totals count a call the bulletin does not list"
                                         : "the bulletin lists a call the totals do not count");
}

// A history holds the call's line whole or not at all, and a run that
// completed leaves it there.
void expect_history_whole(const TestRun& t, const Moments& m, bool completed) {
  const std::string history = t.dir.read(history_file);
  if (completed) {
    EXPECT_EQ(history, m.new_history) << "a completed run left no history line";
  } else {
    EXPECT_TRUE(history == m.old_history || history == m.new_history)
        << "the history holds part of a line:\n" << history;
  }
}

// With KD, callers1 holds the day before's bulletin once a first run of the
// day is made: as it was (the old bulletin, or none), or kept, never lost.
void check_kept_day(const testing::TestRun& t, const Moments& m, bool made) {
  const std::optional<std::string> kept =
      t.dir.exists("callers1.mec") ? std::optional(t.dir.read("callers1.mec")) : std::nullopt;
  if (made) {
    EXPECT_EQ(kept, m.old_bulletin) << "the day before's bulletin is not kept";
  } else {
    EXPECT_TRUE(!kept.has_value() || kept == m.old_bulletin) << "callers1.mec holds " << *kept;
  }
}

void check_what_is_left(TestRun& t, const Moments& m, const Allowed& allowed,
                        bool completed = false, bool keep_days = false) {
  expect_history_whole(t, m, completed);
  if (keep_days) check_kept_day(t, m, completed);
  const std::optional<std::string> left = bulletin_in(t);
  EXPECT_TRUE(allowed(m, left)) << (left ? "bulletin left, " + std::to_string(left->size()) +
                                               " bytes:\n" + *left
                                         : "no bulletin left");
  const std::string data = t.dir.read("kestrin.dat");
  EXPECT_EQ(testing::data_file_problem(data), "");
  EXPECT_EQ(m.data_states.count(testing::ten_records(data)), 1u)
      << "the data file holds records of no one run";
  expect_totals_agree_with_bulletin(t, m);

  // The same session once more: listed and counted once, whatever was cut.
  EXPECT_EQ(testing::run_board(t), 0) << transcript(t.console);
  const std::string end = testing::status_line(t.console);
  EXPECT_TRUE(end.substr(0, 16) == msg::job_completed || end == msg::listed_already) << end;
  EXPECT_EQ(bulletin_in(t), m.new_bulletin) << "the call is not listed once";
  EXPECT_EQ(testing::ten_records(t.dir.read("kestrin.dat")), testing::ten_records(m.new_data))
      << "the call is not counted once";
  EXPECT_FALSE(t.dir.exists("callers2.mec"));
  EXPECT_EQ(testing::data_file_problem(t.dir.read("kestrin.dat")), "");
  EXPECT_EQ(t.dir.read(history_file), m.new_history) << "the call's line is not in it once";
  if (keep_days) check_kept_day(t, m, true);
}

// How a sweep of every moment is made: from which installation, how each
// run ends, what it may leave, and what each cut run sets up first.
struct Sweep {
  BoardState state;
  Ending ending;
  Allowed allowed;
  // A history file (HI): none, one the board has kept all along, or one
  // that the run begins.
  enum class History { none, kept, begun } history = History::none;
  bool keep_days = false;  // KD1: the day before's bulletin is kept as callers1
  testing::ChildSetup setup = {};
  // Failures kept out of the test's own, by a test of the sweep itself.
  const ::testing::TestPartResultArray* intercepted = nullptr;
};

bool failed(const Sweep& sweep) {
  return ::testing::Test::HasFailure() ||
         (sweep.intercepted != nullptr && sweep.intercepted->size() > 0);
}

void add_history(const testing::ScratchDir& dir) {
  dir.write("kestrin.cfg", dir.read("kestrin.cfg") + "-HI" + history_file + "\r\n");
}

void add_keep_days(const testing::ScratchDir& dir) {
  dir.write("kestrin.cfg", dir.read("kestrin.cfg") + "-KD1\r\n");
}

// The installation's changes before it reaches the sweep's state.
std::function<void(const testing::ScratchDir&)> changes_of(const Sweep& sweep) {
  return [&sweep](const testing::ScratchDir& dir) {
    if (sweep.history == Sweep::History::kept) add_history(dir);
    if (sweep.keep_days) add_keep_days(dir);
  };
}

// For every moment of the run: a copy of the installation, a run ended
// there, the checks on what it left, and a rerun for the same session.
void check_every_moment(const Sweep& sweep) {
  TestRun base;
  using History = Sweep::History;
  ASSERT_TRUE(testing::prepare_board(base, sweep.state, changes_of(sweep)));
  if (sweep.history == History::begun) add_history(base.dir);
  const Moments m = moments_of(base);
  ASSERT_FALSE(m.operations.empty());
  for (size_t k = 1; k <= m.operations.size() + 1; ++k) {
    SCOPED_TRACE(moment_name(m, k));
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    const bool cut_short = k <= m.operations.size();
    EXPECT_EQ(testing::run_ending_before(t, static_cast<int>(k), sweep.ending, {}, sweep.setup),
              cut_short ? crashed : 0);
    check_what_is_left(t, m, cut_short ? sweep.allowed : new_whole, !cut_short, sweep.keep_days);
    if (failed(sweep)) return;  // one moment's report is enough
  }
}

void check_every_moment(BoardState state, Ending ending, const Allowed& allowed) {
  check_every_moment(Sweep{state, ending, allowed});
}

// For every write that makes its file longer: a run on a copy whose disk
// fills up in the middle of that write and then has room again. From the
// next operation on, the file must hold what it held before the write.
void check_every_lengthening_write(BoardState state, const Allowed& allowed) {
  TestRun base;
  ASSERT_TRUE(testing::prepare_board(base, state));
  const Moments m = moments_of(base);
  ASSERT_FALSE(m.lengthening_writes.empty());
  for (size_t n = 1; n <= m.lengthening_writes.size(); ++n) {
    SCOPED_TRACE("disk full in write " + std::to_string(n) + " that lengthens " +
                 m.lengthening_writes[n - 1]);
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    testing::RefusedWrite refused;
    std::optional<std::string> after;
    const auto look_after_refusal = [&](FileOp, const std::string&) {
      if (!refused.path.empty() && !after) after = t.dir.read(refused.path);
      return 0;
    };
    t.files.room = testing::fill_disk_in_lengthening_write(static_cast<int>(n), refused);
    testing::run_board(t, {}, look_after_refusal);
    t.files.room = nullptr;
    ASSERT_FALSE(refused.path.empty()) << "the disk never filled up";
    look_after_refusal(FileOp::close, "");  // the refused write was the run's last
    EXPECT_EQ(after, refused.before) << "the refused write left bytes in " << refused.path;
    check_what_is_left(t, m, allowed);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(CrashMoments, SameDayLeavesTheOldBulletinOrTheNewOneWholeAndARerunListsTheCallOnce) {
  check_every_moment(BoardState::same_day, Ending::crash, old_or_new_whole);
}

// The first run of a day: callers keep the day before's bulletin, whole,
// until the new day's is in its place; never none, never an empty one.
TEST(CrashMoments, NewDayLeavesTheOldBulletinOrTheNewOneWholeAndARerunListsTheCallOnce) {
  check_every_moment(BoardState::new_day, Ending::crash, old_or_new_whole);
}

TEST(PowerCutMoments, SameDayLeavesTheOldBulletinOrTheNewOneWholeAndARerunListsTheCallOnce) {
  check_every_moment(BoardState::same_day, Ending::power_cut, old_or_new_whole);
}

TEST(PowerCutMoments, NewDayLeavesTheOldBulletinOrTheNewOneWholeAndARerunListsTheCallOnce) {
  check_every_moment(BoardState::new_day, Ending::power_cut, old_or_new_whole);
}

// The same with the day before's bulletin kept (KD) and a history (HI): the
// kept day is never lost or kept twice, the call's line never doubled.
TEST(CrashMoments, NewDayWithKeptDaysAndAHistoryLosesNothing) {
  check_every_moment(Sweep{BoardState::new_day, Ending::crash, old_or_new_whole,
                           Sweep::History::kept, true});
}

TEST(PowerCutMoments, NewDayWithKeptDaysAndAHistoryLosesNothing) {
  for (const bool keep_days : {false, true}) {
    check_every_moment(Sweep{BoardState::new_day, Ending::power_cut, old_or_new_whole,
                             Sweep::History::kept, keep_days});
  }
}

TEST(PowerCutMoments, WithAHistoryTheCallsLineIsThereWholeOrNotAtAllAndOnceAfterARerun) {
  for (const Sweep::History history : {Sweep::History::kept, Sweep::History::begun}) {
    check_every_moment(Sweep{BoardState::same_day, Ending::power_cut, old_or_new_whole, history});
  }
}

TEST(DiskFullMoments, SameDayRefusedWriteLeavesItsFileAsItWas) {
  check_every_lengthening_write(BoardState::same_day, old_or_new_whole);
}

TEST(DiskFullMoments, NewDayRefusedWriteLeavesItsFileAsItWas) {
  check_every_lengthening_write(BoardState::new_day, old_or_new_whole);
}

// Each durable step the sweeps count on, dropped in turn through the system
// call table as a change of the program could drop it: a sync or a rename
// that the program still means to make, and that never reaches the disk.
// The sweep must then fail.
struct Mutant {
  const char* what;
  Ending ending;
  Sweep::History history;
  bool (*drops_sync)(const std::string& file);         // the file of the fsync, "." the directory
  bool (*drops_rename)(const std::string& from);
};

bool never(const std::string&) { return false; }

const Mutant mutants[] = {
    {"the new bulletin's fsync", Ending::power_cut, Sweep::History::none,
     [](const std::string& f) { return f == "callers2.mec"; }, never},
    {"the fsync of the data file's .new", Ending::power_cut, Sweep::History::none,
     [](const std::string& f) { return f == "kestrin.dat.new"; }, never},
    {"every fsync of the directory", Ending::power_cut, Sweep::History::none,
     [](const std::string& f) { return f == "."; }, never},
    {"the history's fsync", Ending::power_cut, Sweep::History::kept,
     [](const std::string& f) { return f == history_file; }, never},
    {"the directory's fsync of a history the run begins", Ending::power_cut,
     Sweep::History::begun,
     [](const std::string& f) {
       struct stat st {};
       return f == "." && ::stat(history_file, &st) == 0;
     },
     never},
    {"the data file's rename", Ending::crash, Sweep::History::none, never,
     [](const std::string& from) { return ends_with(from, "kestrin.dat.new"); }},
    {"the new bulletin's rename", Ending::crash, Sweep::History::none, never,
     [](const std::string& from) { return ends_with(from, "callers2.mec"); }},
};

testing::ChildSetup mutant_setup(const Mutant& mutant) {
  return [&mutant]() -> std::shared_ptr<void> {
    return std::make_shared<testing::HookedSystemCalls>([&mutant](
                                                           const testing::SystemCallHooks& below) {
      testing::SystemCallHooks hooks;
      hooks.fsync = [&mutant, below](int fd) {
        return mutant.drops_sync(testing::file_of_descriptor(fd, ".")) ? 0 : below.fsync(fd);
      };
      hooks.rename = [&mutant, below](const char* from, const char* to) {
        return mutant.drops_rename(from) ? 0 : below.rename(from, to);
      };
      return hooks;
    });
  };
}

// How many checks of the sweep fail with the mutant in place.
size_t failures_with(const Mutant& mutant) {
  ::testing::TestPartResultArray failures;
  ::testing::ScopedFakeTestPartResultReporter intercept(
      ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
  check_every_moment(Sweep{BoardState::same_day, mutant.ending, old_or_new_whole, mutant.history,
                           false, mutant_setup(mutant), &failures});
  return static_cast<size_t>(failures.size());
}

TEST(DurabilityMutants, EachDroppedSyncOrRenameFailsTheCrashOrPowerCutSweep) {
  // The hooks alone, dropping nothing, fail nothing.
  for (const Ending ending : {Ending::crash, Ending::power_cut}) {
    EXPECT_EQ(failures_with({"nothing", ending, Sweep::History::kept, never, never}), 0u);
  }
  for (const Mutant& mutant : mutants) {
    EXPECT_GT(failures_with(mutant), 0u) << "no sweep noticed that " << mutant.what
                                         << " was dropped";
  }
}

}  // namespace
}  // namespace kestrin
