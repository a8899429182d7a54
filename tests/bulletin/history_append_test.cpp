// The history line as an effect of a listing: noted with the history's
// length, then written there, over what a cut-short append left; a history
// another hand has changed since is left alone, with a note below the panel.
#include "bulletin/history_append.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/traps.h"
#include "support/run_end.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

const char* const history = "calls.jsonl";
const Text earlier = "{\"earlier\":1}\n";
const Text line = "{\"name\":\"Sample Caller\"}\n";

// The history as it was when the call was listed, and the note of its line.
struct NotedHistory {
  NotedHistory() {
    t.context.history_file_name = history;
    t.dir.write(history, earlier);
    arm(t.context, Trap::history);
    effects = history_effects(t.context, line);
  }

  // The note carried out over the history as it is now: the exit status of
  // a stop, -1 otherwise.
  int finish() {
    return testing::status_of(t.context, [&] { append_history(t.context, effects); });
  }

  // The row below the panel, where a note goes.
  std::string below_panel() const { return row_text(t.console, 6); }

  testing::TestRun t;
  std::vector<Text> effects;
};

TEST(HistoryAppend, TheNotedLineIsWrittenOnceWhereTheHistoryEndedWhenItWasNoted) {
  const Text grown = earlier + line + "{\"next\":2}\n";
  const Text another = earlier + "{\"another\":\"node's call\"}\n";
  const Text changed = "calls.jsonl has changed since the call was listed; its line was not added";
  const Text shorter =
      "calls.jsonl is shorter than when the call was listed; its line was not added";
  const struct {
    const char* what;
    Text now;    // the history when the note is carried out
    Text after;  // and after
    Text note;   // below the panel, empty for none
  } cases[] = {
      {"as noted", earlier, earlier + line, ""},
      {"the line there already", earlier + line, earlier + line, ""},
      {"the line there and a later one after it", grown, grown, ""},
      {"half the line, cut short", earlier + line.substr(0, 9), earlier + line, ""},
      {"bytes of the line's length that are not it, as a power cut leaves them",
       earlier + std::string(line.size(), '\0'), earlier + line, ""},
      {"grown past the line by another hand", another, another, changed},
      {"shorter than when it was noted", earlier.substr(0, 5), earlier.substr(0, 5), shorter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NotedHistory h;
    h.t.dir.write(history, c.now);
    EXPECT_EQ(h.finish(), -1);
    EXPECT_EQ(h.t.dir.read(history), c.after);
    EXPECT_EQ(h.below_panel(), c.note);
  }
}

}  // namespace
}  // namespace kestrin
