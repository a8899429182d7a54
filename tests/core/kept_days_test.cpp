// The moves of the kept days: planned as renames from the oldest on, and a
// look that fails stops them. An older version's notes read back as the
// moves they were written for, and a run that finds them finishes the
// moves; each is made unless it is done, and a source that no longer holds
// what was noted is another hand's and stays where it is.
#include "core/kept_days.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "files/file_names.h"
#include "support/faulty_disk.h"
#include "support/state_run.h"
#include "text/checksum.h"

namespace kestrin {
namespace {

using Bulletins = std::map<std::string, std::optional<std::string>>;

// Each day kept and each kind of move: a note of an older version reads
// back as the move it was written for.
TEST(KeptDayMoves, EveryNoteOfAKeepOfOneToNineDaysReadsBackAsItsMove) {
  const Text key = "0123456789abcdef";
  for (int day = 0; day < most_kept_days; ++day) {
    for (const char* extension : {"mec", "bbs"}) {
      for (const Text& identity : {Text("-"), Text("12 fedcba9876543210")}) {
        const KeepNote note{key, day, extension, identity};
        KeepNote read;
        ASSERT_TRUE(from_text(to_text(note), read)) << to_text(note);
        EXPECT_EQ(read, note);
      }
    }
  }
}

// The moves are the run's plan: renames kept in memory from the oldest on,
// each kept day moved whatever its bytes (a day that holds what the next
// holds moves all the same), the oldest dropped, nothing changed below. The
// day's compiled bulletin is copied: callers see it until the compile.
TEST(KeptDays, TheMovesAreRenamesOfThePlanFromTheOldestOn) {
  testing::TestRun t;
  t.run.settings.ou = "callers";
  t.run.settings.keep_days = 3;
  for (const char* name : {"callers.mec", "callers1.mec", "callers3.mec", "callers.bbs"}) {
    t.dir.write(name, "same bytes\r\n");
  }
  begin_plan(t.files);
  EXPECT_EQ(testing::run_step(t.run, [&] {
              keep_days_bulletins(t.context, t.run.settings, t.run.variables);
            }),
            -1);
  std::vector<std::string> planned;
  for (const PlannedChange& c : take_plan(t.files)) {
    const auto name = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    switch (c.kind) {
      case PlannedChange::Kind::move:
        planned.push_back(name(c.from) + " -> " + name(c.path));
        break;
      case PlannedChange::Kind::write:
        planned.push_back("write " + name(c.path) + ": " + *c.bytes);
        break;
      case PlannedChange::Kind::remove:
        planned.push_back("remove " + name(c.path));
        break;
    }
  }
  EXPECT_EQ(std::set<std::string>(planned.begin(), planned.end()),
            (std::set<std::string>{"callers1.mec -> callers2.mec", "callers.mec -> callers1.mec",
                                   "write callers1.bbs: same bytes\r\n", "remove callers3.mec"}));
  const auto at = [&](const char* change) {
    return std::find(planned.begin(), planned.end(), change) - planned.begin();
  };
  EXPECT_LT(at("callers1.mec -> callers2.mec"), at("callers.mec -> callers1.mec"))
      << "a name is taken before it is free";
  for (const char* name : {"callers.mec", "callers1.mec", "callers3.mec", "callers.bbs"}) {
    EXPECT_EQ(t.dir.read(name), "same bytes\r\n") << name;
  }
}

// A look that fails is no missing day: the run stops, the kept days as they were.
TEST(KeptDays, ALookThatFailsStopsTheRun) {
  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  dir.write("callers.mec", "today\r\n");
  dir.write("callers1.mec", "yesterday\r\n");
  testing::FaultyDisk disk{real_disk(), [](const std::string& op, const std::string& path) {
                             return op == "lstat" && path.find("callers1.mec") != std::string::npos
                                        ? EIO
                                        : 0;
                           }};
  FileTable files{disk};
  Console console;
  kestrin::Run run{console, files, [] { return ClockReading{1994, 3, 14, 18, 12, 30, 0}; }, ""};
  run.settings.ou = "callers";
  run.settings.keep_days = 2;
  begin_plan(files);
  EXPECT_EQ(testing::run_step(run, [&] {
              keep_days_bulletins(run.context, run.settings, run.variables);
            }),
            1);
  EXPECT_EQ(testing::status_line(console), msg::cannot_keep_bulletin);
  EXPECT_EQ(dir.read("callers1.mec"), "yesterday\r\n");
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
// before it, as an older version noted the moves and stopped before the
// first of them.
struct NotedMoves {
  NotedMoves() {
    t.run.settings.ou = "callers";
    t.run.settings.keep_days = 2;
    const Text key = checksum_text(canonical_path("callers.mec"));
    for (const char* extension : {"mec", "bbs"}) {
      for (int day = 1; day >= 0; --day) {
        const std::string name = std::string("callers") + (day == 0 ? "" : "1") + "." + extension;
        const std::string bytes = "bytes of " + name + "\r\n";
        t.dir.write(name, bytes);
        effects.push_back(to_text(
            KeepNote{key, day, extension, std::to_string(bytes.size()) + " " + checksum_text(bytes)}));
      }
    }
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
