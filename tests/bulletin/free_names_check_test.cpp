// -CHECK's look at the names a run gives the files it makes: none may be a
// file the run reads or writes under another name.
#include "bulletin/free_names_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_run.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Runs taken_name_findings over a table of cases that differ only in the history's name and the
// number of kept days. Each case gets a fresh scratch directory with a Screen file, a data file
// and a link to the latter, while the other names stay fixed. The texts found, with the
// directory's path masked, must equal the case's list.
struct NameCase {
  const char* name;
  const char* history;
  // Decides what callers2.mec counts as: with 2 the clash is reported for a kept day's bulletin,
  // with 0 for the new bulletin.
  int keep_days;
  std::vector<std::string> findings;  // all of each; the path of the scratch directory is "DIR"
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

const NameCase name_cases[] = {
    {"EveryNameFree", "callers.jsonl", 3, {}},
    {"HistoryNamesTheBulletin",
     "callers.mec",
     0,
     {"the history (HI) and the bulletin (OU) are one file, DIR/callers.mec: a run would write "
      "the one over the other"}},
    {"HistoryNamesAKeptDay",
     "CALLERS2.MEC",
     2,
     {"the history (HI) and a kept day's bulletin (KD) are one file, DIR/CALLERS2.MEC: a run "
      "would write the one over the other"}},
    {"HistoryNamesTheNewBulletin",
     "callers2.mec",
     0,
     {"the new bulletin and the history (HI) are one file, DIR/callers2.mec: a run would write "
      "the one over the other"}},
    {"HistoryNamesTheScreenFile",
     "day.scr",
     0,
     {"the history (HI) and a Screen file (SC) are one file, DIR/day.scr: a run would write the "
      "one over the other"}},
    // A link is the file it points to.
    {"HistoryLinkedToTheDataFile",
     "link.jsonl",
     0,
     {"the history (HI) and the data file (DT) are one file, DIR/kestrin.dat: a run would write "
      "the one over the other"}},
};

class MadeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(MadeNames, AreFilesOfTheirOwn) {
  const NameCase& c = GetParam();
  testing::TestRun t;
  t.dir.write("day.scr", "");
  t.dir.write("kestrin.dat", "");
  // The target is relative, so it resolves from the link's own directory, not from the working
  // directory.
  fs::create_symlink("kestrin.dat", t.dir.file("link.jsonl"));
  Settings settings;
  settings.ou = "callers";
  settings.keep_days = c.keep_days;
  settings.given = {{"SC", "day", 1}, {"FM", "...", 2}};
  t.names.output_file_name = "callers.mec";
  t.names.compiled_file_name = "callers.bbs";
  t.names.last_user_file_name = "lastus01.bbs";
  t.names.history_file_name = c.history;
  // Canonical, because a scratch path that itself runs through a link would not match the resolved
  // paths in the findings.
  const std::string dir = fs::canonical(t.dir.path()).string();
  std::vector<std::string> found;
  for (const Finding& finding : taken_name_findings(settings, t.names)) {
    EXPECT_EQ(finding.kind, Finding::Kind::error);
    std::string text = finding.text;
    // Ends because "DIR" cannot contain the absolute path it replaces.
    for (size_t at; (at = text.find(dir)) != std::string::npos;)
      text.replace(at, dir.size(), "DIR");
    found.push_back(text);
  }
  EXPECT_EQ(found, c.findings);
}

// GoogleTest needs these names unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(History, MadeNames, ::testing::ValuesIn(name_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrin
