// -CHECK's look at the places a run writes: their directories may be
// written, and what stands at the names it replaces can be replaced.
#include "bulletin/written_files_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "support/faulty_disk.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

// One state of the current directory and the single finding it must lead to. The kind is compared
// only where a finding is expected, so in the other rows its value has no effect.
struct PlaceCase {
  const char* name;
  // Runs once the scratch directory is the current one and before the check looks at it.
  std::function<void(const ScratchDir&)> make;
  testing::DiskFault fault;  // what the disk refuses; none
  Finding::Kind kind;
  const char* finding;  // all of it; "" for no finding
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

// Gives the error number for one operation on one path and 0, meaning no refusal, for anything
// else, so a row fails only at the place it names.
int refuse(const std::string& operation, const std::string& path, const char* op,
           const char* refused_path, int e) {
  return operation == op && path == refused_path ? e : 0;
}

// Names go into the test names unchanged, so they may hold only letters, digits and underscores.
// Refusals come from the fault function and not from file modes, so the results do not depend on
// the rights of the user who runs the tests. EACCES and EROFS are both told as error 75, each with
// its own system text.
const PlaceCase place_cases[] = {
    {"EveryPlaceAsItShouldBe", [](const ScratchDir&) {}, {}, Finding::Kind::error, ""},
    {"KeptDayNameIsADirectory",
     [](const ScratchDir& d) { fs::create_directory(d.file("callers2.bbs")); },
     {},
     Finding::Kind::error,
     "callers2.bbs, a kept day's compiled bulletin, is a directory: a run could not replace it"},
    {"DataFileIsAFifo",
     [](const ScratchDir& d) { ::mkfifo(d.file("kestrin.dat").c_str(), 0644); },
     {},
     Finding::Kind::error,
     "kestrin.dat, the data file, is a FIFO: a run could not replace it"},
    {"BulletinIsALink",
     [](const ScratchDir& d) {
       // The target is written first so that the link leads to a real file. The finding is then
       // about the link itself and not about a missing target.
       d.write("elsewhere.mec", "");
       // A relative target is resolved from the directory that holds the link, so the bare name
       // means the file next to it.
       fs::create_symlink("elsewhere.mec", d.file("callers.mec"));
     },
     {},
     Finding::Kind::warning,
     "callers.mec, the bulletin, is a symbolic link: a run replaces the link with the file it "
     "writes, and what the link points to keeps its bytes"},
    // The compiler writes its file as it writes it.
    {"CompiledBulletinIsALink",
     [](const ScratchDir& d) { fs::create_symlink("elsewhere.bbs", d.file("callers.bbs")); },
     {},
     Finding::Kind::error,
     ""},
    {"HistoryIsALink",
     [](const ScratchDir& d) {
       d.write("real.jsonl", "");
       fs::create_symlink("real.jsonl", d.file("callers.jsonl"));
     },
     {},
     Finding::Kind::error,
     "callers.jsonl, the history, is a symbolic link, which a run does not write through; a run "
     "would end with \"Can't write the history file.\" once it has compiled the bulletin"},
    {"HistoryMayNotBeWritten", [](const ScratchDir& d) { d.write("callers.jsonl", "{}\n"); },
     [](const std::string& op, const std::string& path) {
       return refuse(op, path, "open", "callers.jsonl", EACCES);
     },
     Finding::Kind::error,
     "callers.jsonl, the history, may not be written: Permission denied (error 75); a run would "
     "end with \"Can't write the history file.\" once it has compiled the bulletin"},
    {"CurrentDirectoryMayNotBeWritten", [](const ScratchDir&) {},
     [](const std::string& op, const std::string& path) {
       return refuse(op, path, "may_change", "", EROFS);
     },
     Finding::Kind::error,
     "the current directory may not be written: Read-only file system (error 75); a run could "
     "not write kestrin.dat, callers.mec, callers0.mec, callers.bbs, callers1.mec, callers1.bbs, "
     "callers2.mec, callers2.bbs, scr.(x), for.(x), exc.(x), kestrin.ctl, callers.jsonl there"},
};

class WrittenPlaces : public ::testing::TestWithParam<PlaceCase> {};

// The scratch directory is made current before anything is set up, because the names given to the
// check are relative. The disk wraps the real one, so links, FIFOs and directories are seen as
// they are and only the row's fault is added.
TEST_P(WrittenPlaces, AreFoundAsARunWouldMeetThem) {
  const PlaceCase& c = GetParam();
  ScratchDir dir;
  testing::CurrentDir in_place(dir.path());
  c.make(dir);
  testing::FaultyDisk disk(real_disk(), c.fault);
  FileTable files(disk);
  Console console;
  RunContext context(console, files, {}, "");
  Settings settings;
  settings.ou = "callers";
  // Two kept days add callers1 and callers2, each as .mec and .bbs, to the files looked at; the
  // row for the current directory lists them all.
  settings.keep_days = 2;
  RunFiles names;
  names.output_file_name = "callers.mec";
  names.compiled_file_name = "callers.bbs";
  names.control_file_name = "kestrin.ctl";
  names.history_file_name = "callers.jsonl";
  const Findings findings = written_file_findings(context, settings, names);
  // A row without a finding ends here, since the comparisons below read the first element.
  if (*c.finding == 0) {
    EXPECT_TRUE(findings.empty()) << findings.front().text;
    return;
  }
  ASSERT_EQ(findings.size(), 1u) << findings.front().text;
  EXPECT_EQ(findings[0].kind, c.kind);
  EXPECT_EQ(findings[0].text, c.finding);
}

// Uses the row's name as it is, without the replacement of characters that the template line cases
// need.
INSTANTIATE_TEST_SUITE_P(Places, WrittenPlaces, ::testing::ValuesIn(place_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each directory once, with the files the run writes there.
TEST(WrittenPlaces, EachDirectoryIsToldOnceWithItsOwnFiles) {
  ScratchDir dir;
  testing::CurrentDir in_place(dir.path());
  fs::create_directory(dir.file("misc"));
  fs::create_directory(dir.file("history"));
  // Refuses changes in each directory but the current one, whose path is empty here. The current
  // directory therefore gives no finding, and just misc/ and history/ are left to be told.
  testing::FaultyDisk disk(real_disk(), [](const std::string& op, const std::string& path) {
    return op == "may_change" && path != "" ? EACCES : 0;
  });
  FileTable files(disk);
  Console console;
  RunContext context(console, files, {}, "");
  Settings settings;
  // The directory is part of the output name, so the files made from that name are looked for in
  // misc/ as well. The history has a path of its own and leads to a second directory.
  settings.ou = "misc/callers";
  RunFiles names;
  names.output_file_name = "misc/callers.mec";
  names.compiled_file_name = "misc/callers.bbs";
  names.history_file_name = "history/calls.jsonl";
  const Findings findings = written_file_findings(context, settings, names);
  // Stops the test on another count, because the lines below index both findings.
  ASSERT_EQ(findings.size(), 2u);
  // The bulletin's directory comes before the history's. The files are listed without their
  // directory, which the finding has already named.
  EXPECT_EQ(findings[0].text,
            "misc/ may not be written: Permission denied (error 75); a run could not write "
            "callers.mec, callers2.mec, callers.bbs there");
  EXPECT_EQ(findings[1].text,
            "history/ may not be written: Permission denied (error 75); a run could not write "
            "calls.jsonl there");
}

}  // namespace
}  // namespace kestrin
