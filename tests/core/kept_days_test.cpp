// The moves of the kept days: their notes read back as the moves they were
// written for, and a run that finds them finishes the moves; each is made
// unless it is done, and a source that no longer holds what was noted is
// another hand's and stays where it is.
#include "core/kept_days.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/listing_memory.h"
#include "support/file_faults.h"
#include "support/state_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using Bulletins = std::map<std::string, std::optional<std::string>>;

// The note of each move a first run of the day plans with KD of `days`, as
// the data file holds it; OU + k is there for even k only, so that some
// moves have bytes to move and some have none.
std::vector<Text> notes_of_plan(int days) {
  testing::TestRun t;
  t.run.settings.ou = "callers";
  t.run.settings.keep_days = days;
  for (int day = 0; day < days; day += 2) {
    const std::string ou = "callers" + (day == 0 ? std::string() : std::to_string(day));
    t.dir.write(ou + ".mec", "day " + std::to_string(day) + "\r\n");
    t.dir.write(ou + ".bbs", "");
  }
  EXPECT_EQ(testing::run_step(t.run, [&] {
              keep_days_bulletins(t.context, t.run.settings, t.names, t.run.variables);
            }),
            -1);
  const int moves = 2 * days;
  const std::vector<std::string> records =
      testing::record_texts(t.dir.read("kestrin.dat"), 11 + moves);
  EXPECT_EQ(records[10], "KESTRIN-LISTED 1 " + std::to_string(moves) + " 0");
  return {records.begin() + 11, records.end()};
}

TEST(KeptDayMoves, EveryNoteOfAKeepOfOneToNineDaysReadsBackAsItsMove) {
  for (int days = 1; days <= most_kept_days; ++days) {
    SCOPED_TRACE("KD" + std::to_string(days));
    std::set<std::pair<int, Text>> moves;
    for (const Text& text : notes_of_plan(days)) {
      KeepNote note;
      ASSERT_TRUE(from_text(text, note)) << text;
      EXPECT_EQ(to_text(note), text);
      EXPECT_EQ(note.identity == "-", note.day % 2 == 1) << text;
      moves.insert({note.day, note.extension});
    }
    std::set<std::pair<int, Text>> planned;
    for (int day = 0; day < days; ++day) planned.insert({{day, "mec"}, {day, "bbs"}});
    EXPECT_EQ(moves, planned);
  }
}

TEST(KeptDayMoves, ANoteOfAnotherKindOrMalformedIsNoMove) {
  const Text key = "0123456789abcdef";
  const Text sum = "fedcba9876543210";
  const Text notes[] = {
      "bulletin " + key + " 12 " + sum,
      "history " + key + " 0 12 " + sum,
      "keep",
      "keep " + key + " 0 mec",
      "keep " + key + " 9 mec -",  // no KD keeps a tenth day
      "keep " + key + " 10 mec -",
      "keep " + key + " 01 mec -",
      "keep " + key + " -1 mec -",
      "keep " + key + " x mec -",
      "keep " + key + " 0 MEC -",
      "keep " + key + " 0 txt -",
      "keep " + key + " 0 mec - -",
      "keep " + key + " 0 mec 12",
      "keep " + key + " 0 mec 012 " + sum,
      "keep " + key + " 0 mec +12 " + sum,
      "keep " + key + " 0 mec 12 FEDCBA9876543210",
      "keep " + key + " 0 mec 12 fedcba987654321",
      "keep " + key + " 0 mec 12 " + sum + " more",
      "keep bulletin 0 mec -",
      "keep  " + key + " 0 mec -",
      "keep " + key + " 0 mec -\t",
      " keep " + key + " 0 mec -",
  };
  for (const Text& text : notes) {
    KeepNote note;
    EXPECT_FALSE(from_text(text, note)) << text;
  }
  KeepNote note;
  ASSERT_TRUE(from_text("keep " + key + " 8 bbs 12 " + sum, note));
  EXPECT_EQ(note, (KeepNote{key, 8, "bbs", "12 " + sum}));
}

const std::vector<std::string> bulletin_names = {"callers.mec", "callers.bbs", "callers1.mec",
                                                 "callers1.bbs", "callers2.mec", "callers2.bbs"};

// KD2 on the first run of a day, with the day's bulletins and one day kept
// before it; the run that noted the moves stopped before the first of them.
struct NotedMoves {
  NotedMoves() {
    t.run.settings.ou = "callers";
    t.run.settings.keep_days = 2;
    for (const char* name : {"callers.mec", "callers.bbs", "callers1.mec", "callers1.bbs"}) {
      t.dir.write(name, std::string("bytes of ") + name + "\r\n");
    }
    const Bulletins before = bulletins();
    t.files.fault = testing::fail_nth(FileOp::rename, 2, err::permission_denied);
    EXPECT_EQ(testing::run_step(t.run, [&] {
                keep_days_bulletins(t.context, t.run.settings, t.names, t.run.variables);
              }),
              1);
    t.files.fault = {};
    EXPECT_EQ(bulletins(), before) << "the run before made a move";
    // The note, as the next run reads it back from the data file.
    const std::vector<std::string> records = testing::record_texts(t.dir.read("kestrin.dat"), 15);
    EXPECT_EQ(records[10], "KESTRIN-LISTED 1 4 0") << "a move a bulletin";
    effects.assign(records.begin() + 11, records.end());
  }

  Bulletins bulletins() const {
    Bulletins files;
    for (const std::string& name : bulletin_names) {
      files[name] = t.dir.exists(name) ? std::optional(t.dir.read(name)) : std::nullopt;
    }
    return files;
  }

  // The next run's finish of the moves: the exit status of a stop, -1 otherwise.
  int finish() {
    Variables next;
    next.listing.effects = effects;
    return testing::run_step(
        t.run, [&] { finish_kept_days(t.context, t.run.settings, next); });
  }

  testing::TestRun t;
  std::vector<Text> effects;
};

TEST(KeptDayMoves, AMoveWhoseSourceNoLongerHoldsTheNotedBytesIsLeftAlone) {
  const struct {
    const char* what;
    std::function<void(const testing::TestRun&)> change;  // by the sysop, before the rerun
    Bulletins after;
  } cases[] = {
      {"none: every move is made",
       [](const testing::TestRun&) {},
       {{"callers.mec", std::nullopt},
        {"callers.bbs", std::nullopt},
        {"callers1.mec", "bytes of callers.mec\r\n"},
        {"callers1.bbs", "bytes of callers.bbs\r\n"},
        {"callers2.mec", "bytes of callers1.mec\r\n"},
        {"callers2.bbs", "bytes of callers1.bbs\r\n"}}},
      {"the day's bulletin replaced",
       [](const testing::TestRun& t) { t.dir.write("callers.mec", "the sysop's own\r\n"); },
       {{"callers.mec", "the sysop's own\r\n"},
        {"callers.bbs", std::nullopt},
        {"callers1.mec", std::nullopt},
        {"callers1.bbs", "bytes of callers.bbs\r\n"},
        {"callers2.mec", "bytes of callers1.mec\r\n"},
        {"callers2.bbs", "bytes of callers1.bbs\r\n"}}},
      {"a kept bulletin removed",
       [](const testing::TestRun& t) { std::filesystem::remove(t.dir.file("callers1.bbs")); },
       {{"callers.mec", std::nullopt},
        {"callers.bbs", std::nullopt},
        {"callers1.mec", "bytes of callers.mec\r\n"},
        {"callers1.bbs", "bytes of callers.bbs\r\n"},
        {"callers2.mec", "bytes of callers1.mec\r\n"},
        {"callers2.bbs", std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NotedMoves moves;
    c.change(moves.t);
    EXPECT_EQ(moves.finish(), -1);
    EXPECT_EQ(moves.bulletins(), c.after);
  }
}

}  // namespace
}  // namespace kestrin
