// The moves of the kept days as a run that finds their note finishes them:
// each move is made unless it is done, and a source that no longer holds
// what was noted is another hand's and stays where it is.
#include "core/kept_days.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/listing_memory.h"
#include "support/file_faults.h"
#include "support/state_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using Bulletins = std::map<std::string, std::optional<std::string>>;

const std::vector<std::string> bulletin_names = {"callers.mec", "callers.bbs", "callers1.mec",
                                                 "callers1.bbs", "callers2.mec", "callers2.bbs"};

// KD2 on the first run of a day, with the day's bulletins and one day kept
// before it; the run that noted the moves stopped before the first of them.
struct NotedMoves {
  NotedMoves() {
    t.run.settings.ou = "callers";
    t.context.keep_days = 2;
    for (const char* name : {"callers.mec", "callers.bbs", "callers1.mec", "callers1.bbs"}) {
      t.dir.write(name, std::string("bytes of ") + name + "\r\n");
    }
    const Bulletins before = bulletins();
    t.files.fault = testing::fail_nth(FileOp::rename, 2, err::permission_denied);
    EXPECT_EQ(testing::run_step(t.run, [&] {
                keep_days_bulletins(t.context, t.run.settings, t.run.variables);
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
