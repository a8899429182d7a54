// The history line as an effect of a listing: noted with the history's
// length, then written there, over what a cut-short append left; a history
// another hand has changed since is left alone, with a note below the panel,
// and a note that is not as its writer writes it is no note.
#include "bulletin/history_append.h"

#include <gtest/gtest.h>

#include <functional>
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
  explicit NotedHistory(const Text& noted = line) {
    t.names.history_file_name = history;
    t.dir.write(history, earlier);
    arm(t.context, Trap::history);
    effects = history_effects(t.files, t.names, noted);
  }

  // The note carried out over the history as it is now: the exit status of
  // a stop, -1 otherwise.
  int finish() {
    return testing::status_of(t.context, t.names,
                              [&] { append_history(t.context, t.names, effects); });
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

// Blanks at the ends of its pieces too.
Text line_of_size(std::size_t size) {
  Text text;
  for (std::size_t n = 1; n < size; ++n) text += " ab"[n % 3];
  return text + "\n";
}

TEST(HistoryAppend, ALineOfAnyLengthIsNotedInRecordsAndWrittenWhole) {
  for (const std::size_t size : {1, 99, 100, 101, 250, 1000}) {
    SCOPED_TRACE(size);
    NotedHistory h(line_of_size(size));
    for (const Text& effect : h.effects) EXPECT_LE(effect.size(), 126u) << "a record's text";
    EXPECT_EQ(h.finish(), -1);
    EXPECT_EQ(h.t.dir.read(history), earlier + line_of_size(size));
  }
}

// `from` replaced by `to` in the note's effect `at`.
std::function<void(std::vector<Text>&)> with(std::size_t at, const Text& from, const Text& to) {
  return [=](std::vector<Text>& effects) {
    const std::size_t found = effects[at].find(from);
    ASSERT_NE(found, Text::npos) << from;
    effects[at].replace(found, from.size(), to);
  };
}

TEST(HistoryAppend, ANoteThatIsNotAsItsWriterWritesItIsNoNote) {
  const Text noted = line_of_size(150);  // in two pieces
  const Text length = " " + std::to_string(earlier.size()) + " ";
  const Text other_sum = "0123456789abcdef";
  const struct {
    const char* what;
    std::function<void(std::vector<Text>&)> change;
  } cases[] = {
      {"of another kind", with(0, "history ", "histories ")},
      {"another history's",
       [&](std::vector<Text>& e) { e[0].replace(8, 16, other_sum); }},
      {"a length with a leading zero", with(0, length, " 0" + length.substr(1))},
      {"a size that is not the line's", with(0, " 150 ", " 149 ")},
      {"a size with a leading zero", with(0, " 150 ", " 0150 ")},
      {"a checksum that is not the line's",
       [&](std::vector<Text>& e) { e[0].replace(e[0].size() - 16, 16, other_sum); }},
      {"two blanks between its words", with(0, "history ", "history  ")},
      {"the line in pieces of other sizes",
       [](std::vector<Text>& e) {
         e[2].insert(13, 1, e[1].back());
         e[1].pop_back();
       }},
      {"a piece missing", [](std::vector<Text>& e) { e.pop_back(); }},
      {"a piece too many", [](std::vector<Text>& e) { e.push_back("history-line x"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NotedHistory h(noted);
    ASSERT_EQ(h.effects.size(), 3u);
    c.change(h.effects);
    EXPECT_EQ(h.finish(), -1);
    EXPECT_EQ(h.t.dir.read(history), earlier);
    EXPECT_EQ(h.below_panel(), "");
  }
}

}  // namespace
}  // namespace kestrin
