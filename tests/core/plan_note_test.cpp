// The note of a plan's steps: every step written is read back as it was,
// among records of other kinds, and records that its writer does not write
// are no step.
#include "core/plan_note.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kestrin {
namespace {

using Kind = PlanStep::Kind;

// Takes the old name first and the new one second, while PlanStep is filled with the new path
// before the old.
PlanStep move(const std::string& from, const std::string& path,
              FileIdentity id = {2049, 131, 888, 1}) {
  return {Kind::move, path, from, id};
}

PlanStep removal(const std::string& path, FileIdentity id = {2049, 131, 888, 1}) {
  return {Kind::remove, path, "", id};
}

// A path of `size` bytes under /bbs, its pieces cut at every 100 bytes.
std::string long_path(size_t size, char filler = 'a') {
  // "/bbs/" is 5 bytes, so the filler makes up the rest; a size below 5 would wrap around, as
  // size_t has no negative values.
  return "/bbs/" + std::string(size - 5, filler);
}

TEST(PlanNote, EveryStepIsReadBackAsItWasWritten) {
  // The lengths are chosen around the cut at 100 bytes. long_path(99) + " x" puts its blank at
  // byte 100, the end of the first piece; long_path(100) + " x" puts it at byte 101, the start of
  // the second. A path of 101 bytes takes two pieces, one of 250 takes three (100, 100 and 50).
  const struct {
    const char* what;
    PlanStep step;
  } cases[] = {
      {"a move", move("/bbs/callers0.mec", "/bbs/callers.mec")},
      {"a removal", removal("/bbs/scr.(x)")},
      {"paths with blanks", move("/bbs/my board/callers 1.mec", "/bbs/my board/callers.mec")},
      {"a blank at the end of a piece", removal(long_path(99) + " x")},
      {"a blank at the start of a piece", removal(long_path(100) + " x")},
      {"a path of one piece, whole", removal(long_path(100))},
      {"paths of two and three pieces", move(long_path(101, 'b'), long_path(250))},
      {"the largest identity",
       move("/a", "/b",
            {std::numeric_limits<dev_t>::max(), std::numeric_limits<ino_t>::max(),
             std::numeric_limits<off_t>::max(), std::numeric_limits<long long>::max()})},
      {"an empty file of before 1970", removal("/a", {0, 0, 0, -1500000000000000000LL})},
  };
  std::vector<PlanStep> all;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Text> records = to_records(c.step);
    // A record of the data file has 128 bytes, two of them for the length of its text, which
    // leaves 126.
    for (const Text& record : records) EXPECT_LE(record.size(), 126u) << record;
    // from_records starts at this index and moves it past the records it used, so after a single
    // step it must equal the number of records.
    std::size_t at = 0;
    PlanStep back;
    ASSERT_TRUE(from_records(records, at, back));
    EXPECT_EQ(back, c.step);
    EXPECT_EQ(at, records.size());
    all.push_back(c.step);
  }
  // Among the other records of the memory, in their order.
  std::vector<Text> note = plan_note(all);
  // Records of other kinds before and after the steps must neither end the reading nor turn up as
  // steps.
  note.insert(note.begin(), "bulletin 0123456789abcdef 888 fedcba9876543210");
  note.push_back("history 0123456789abcdef 0 12 fedcba9876543210");
  EXPECT_EQ(noted_steps(note), all);
}

TEST(PlanNote, RecordsNotAsTheirWriterWritesThemAreNoStep) {
  // Head, path and from, in this order, make a valid move. Each case below spoils one thing about
  // them, so that a refusal can be put down to that one flaw.
  const Text head = "plan-move 2049 131 888 1";
  const Text path = "plan-path /bbs/callers.mec";
  const Text from = "plan-from /bbs/callers0.mec";
  const struct {
    const char* what;
    std::vector<Text> records;
  } cases[] = {
      {"an unknown kind", {"plan-copy 2049 131 888 1", path, from}},
      {"a kind in capitals", {"PLAN-MOVE 2049 131 888 1", path, from}},
      {"a number too few", {"plan-move 2049 131 888", path, from}},
      {"a number too many", {"plan-move 2049 131 888 1 0", path, from}},
      {"a number that is no number", {"plan-move 2049 13x 888 1", path, from}},
      {"a plus sign", {"plan-move +2049 131 888 1", path, from}},
      {"a minus sign on a device", {"plan-move -2049 131 888 1", path, from}},
      {"minus zero", {"plan-move 2049 131 888 -0", path, from}},
      {"a leading zero", {"plan-move 2049 0131 888 1", path, from}},
      {"a size past its type", {"plan-move 2049 131 99999999999999999999 1", path, from}},
      {"two blanks", {"plan-move 2049  131 888 1", path, from}},
      {"a tab", {"plan-move 2049\t131 888 1", path, from}},
      {"a blank at the end", {head + " ", path, from}},
      {"no path", {head, from}},
      {"a move without its file", {head, path}},
      {"its pieces in the wrong order", {head, from, path}},
      {"a piece too short before the next",
       {head, "plan-path /bbs/", "plan-path callers.mec", from}},
      {"a removal with a move's file", {"plan-remove 2049 131 888 1", path, from}},
      {"a move with one more piece of its path", {head, path, from, "plan-path x"}},
      {"a piece without its blank", {head, "plan-path/bbs/callers.mec", from}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t at = 0;
    PlanStep step;
    // A refused step must leave the index at 0, so a caller can still look at the same record in
    // another way. noted_steps must drop the whole step too: the move with an extra piece begins
    // with three valid records and still gives nothing.
    EXPECT_FALSE(from_records(c.records, at, step));
    EXPECT_EQ(at, 0u);
    EXPECT_TRUE(noted_steps(c.records).empty());
  }
}

}  // namespace
}  // namespace kestrin
