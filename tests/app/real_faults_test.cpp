// Real refusals of the file system, end to end with the built program on a
// copy of the test installation that has a bulletin of the day: read-only
// places, a directory where a file should be, a full disk. Each ends with
// its own message and exit status and leaves the bulletin and the data file
// sound; the Maximus files that may only be read are never changed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/small_disk.h"
#include "support/unprivileged.h"

namespace kestrin {
namespace {

using testing::ProgramResult;
using testing::ProgramRun;
using testing::panel_text;
using testing::ScratchDir;

namespace fs = std::filesystem;

using testing::nobody;

// A frozen clock when faketime is there, so that both runs fall on one day.
std::string moment() { return testing::have_faketime() ? "1994-03-14 18:12:30" : ""; }

ProgramResult run_in(const std::string& directory) {
  return run_program_binary(ProgramRun{directory, {}, {"LC_ALL=C"}, moment()});
}

// The test installation after one completed run of the day, and the next
// call in the log.
void prepare(const ScratchDir& dir) {
  testing::copy_fixture("board", dir);
  const ProgramResult first = run_in(dir.path());
  ASSERT_EQ(first.status, 0) << first.transcript;
  testing::append_next_call(dir);
}

void give_to_nobody(const ScratchDir& dir) { ASSERT_TRUE(testing::give_to_nobody(dir.path())); }

// The run as user nobody, for refusals that root is never given. false
// when root cannot be given up.
bool run_as_nobody(const ScratchDir& dir, ProgramResult& result) {
  const testing::UnprivilegedResult child = testing::run_unprivileged([&] {
    const ProgramResult r = run_in(dir.path());
    return std::to_string(r.status) + "\n" + r.transcript;
  });
  if (!child.ran) return false;
  const size_t line_end = child.failure.find('\n');
  result.status = std::stoi(child.failure.substr(0, line_end));
  result.transcript = child.failure.substr(line_end + 1);
  return true;
}

struct Snapshot {
  std::string bulletin, data;
};

Snapshot snapshot_of(const ScratchDir& dir) {
  return {dir.read("callers.mec"), dir.read("kestrin.dat")};
}

// What a run without the fault leaves, on a copy of the installation.
Snapshot run_without_fault(const ScratchDir& dir) {
  ScratchDir copy;
  testing::copy_directory(dir.path(), copy.path());
  const ProgramResult result = run_in(copy.path());
  EXPECT_EQ(result.status, 0) << result.transcript;
  return snapshot_of(copy);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool is_directory(const ScratchDir& dir, const std::string& name) {
  return fs::is_directory(fs::symlink_status(dir.file(name)));
}

enum class Left {
  old,        // as before the run
  rebuilt,    // as a run without the fault leaves it
  directory,  // the directory in the file's place, still there
};

struct RealFault {
  const char* name;
  void (*make)(const ScratchDir&);  // the fault, made as root after the files went to nobody
  const char* message;              // nullptr: the run completes
  const char* file_line;
  Left bulletin;
  Left data;
  void (*also)(const ScratchDir&) = nullptr;
  const char* cause = nullptr;  // below the panel, when the run stops
};

// gtest names a case by this, not by its bytes.
void PrintTo(const RealFault& c, std::ostream* out) { *out << c.name; }

void read_only_directory(const ScratchDir& dir) { fs::permissions(dir.path(), fs::perms(0555)); }
// Its files may be reached by name, but the directory itself not opened.
void unreadable_directory(const ScratchDir& dir) { fs::permissions(dir.path(), fs::perms(0333)); }
void read_only_data_file(const ScratchDir& dir) {
  fs::permissions(dir.file("kestrin.dat"), fs::perms(0444));
}
void read_only_bulletin(const ScratchDir& dir) {
  fs::permissions(dir.file("callers.mec"), fs::perms(0444));
}

const char* const maximus_files[] = {"max.log", "lastus01.bbs"};
const struct timespec long_ago[2] = {{757382400, 0}, {757382400, 0}};  // 1994-01-01

// Root's and readable only, so that nobody may not even change the mode.
void read_only_maximus_files(const ScratchDir& dir) {
  for (const char* name : maximus_files) {
    ASSERT_EQ(::chown(dir.file(name).c_str(), 0, 0), 0);
    fs::permissions(dir.file(name), fs::perms(0444));
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(name).c_str(), long_ago, 0), 0);
  }
}
void maximus_files_unchanged(const ScratchDir& dir) {
  for (const char* name : maximus_files) {
    const std::string fixture = testing::fixture_file("board", name);
    EXPECT_EQ(dir.read(name), name == std::string("max.log") ? testing::with_next_call(fixture)
                                                             : fixture)
        << name;
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, long_ago[1].tv_sec) << name << " was changed";
  }
}

void directory_for(const ScratchDir& dir, const std::string& name) {
  fs::remove(dir.file(name));
  fs::create_directory(dir.file(name));
  ASSERT_EQ(::chown(dir.file(name).c_str(), nobody, nobody), 0);
}
void directory_for_bulletin(const ScratchDir& dir) { directory_for(dir, "callers.mec"); }
void directory_for_data_file(const ScratchDir& dir) { directory_for(dir, "kestrin.dat"); }
void directory_for_new_bulletin(const ScratchDir& dir) { directory_for(dir, "callers2.mec"); }

const RealFault real_faults[] = {
    // Reading the configuration fills the list files: the first file made.
    {"ReadOnlyDirectory", read_only_directory, msg::cannot_write_lists, "SCR.(X)", Left::old,
     Left::old, nullptr, "create scr.(x): Permission denied (error 75)"},
    // The lock is the directory's: nothing is read before it is taken.
    {"UnreadableDirectory", unreadable_directory, msg::lock_unavailable, "KESTRIN.DAT", Left::old,
     Left::old, nullptr, "open .: Permission denied"},
    // Read as ever, and each replaced whole, as the directory allows.
    {"ReadOnlyDataFile", read_only_data_file, nullptr, "CALLERS.MEC", Left::rebuilt,
     Left::rebuilt},
    {"ReadOnlyBulletin", read_only_bulletin, nullptr, "CALLERS.MEC", Left::rebuilt, Left::rebuilt},
    {"ReadOnlyLogAndLastUserFile", read_only_maximus_files, nullptr, "CALLERS.MEC", Left::rebuilt,
     Left::rebuilt, maximus_files_unchanged},
    // Seen as the configuration is read: the statement that names it stops.
    {"DirectoryNamedLikeTheBulletin", directory_for_bulletin,
     "Line 9: -OU names a directory, not a file.", "KESTRIN.CFG", Left::directory, Left::old,
     nullptr, "line 9 of kestrin.cfg gives OU \"callers\": callers.mec is a directory"},
    {"DirectoryNamedLikeTheDataFile", directory_for_data_file,
     "Line 7: -DT names a directory, not a file.", "KESTRIN.CFG", Left::old, Left::directory,
     nullptr, "line 7 of kestrin.cfg gives DT \"...\": kestrin.dat is a directory"},
    {"DirectoryNamedLikeTheNewBulletin", directory_for_new_bulletin, msg::cannot_create_output,
     "CALLERS2.MEC", Left::old, Left::old, nullptr,
     "remove callers2.mec: Is a directory (error 75)"},
};

// The rows of the final screen below the panel, joined: a cause too long for
// a row goes on in the next.
std::string below_panel(const std::string& transcript) {
  std::string joined;
  size_t start = 0;
  for (int row = 1; start < transcript.size(); ++row) {
    const size_t lf = transcript.find('\n', start);
    if (lf == std::string::npos) break;
    if (row > 5) joined += (joined.empty() ? "" : " ") + transcript.substr(start, lf - start);
    start = lf + 1;
  }
  return joined;
}

void expect_left(const ScratchDir& dir, const char* name, Left left, const std::string& old,
                 const std::string& rebuilt) {
  switch (left) {
    case Left::old:
      EXPECT_EQ(dir.read(name), old) << name;
      break;
    case Left::rebuilt:
      // The data file's listing memory names the log and the bulletin by
      // their paths, which are the copy's in the run without the fault.
      if (std::string(name) == "kestrin.dat") {
        EXPECT_EQ(testing::ten_records(dir.read(name)), testing::ten_records(rebuilt)) << name;
      } else {
        EXPECT_EQ(dir.read(name), rebuilt) << name;
      }
      break;
    case Left::directory:
      EXPECT_TRUE(is_directory(dir, name)) << name;
      EXPECT_TRUE(fs::is_empty(dir.file(name))) << name;
      break;
  }
}

class RealFaults : public ::testing::TestWithParam<RealFault> {};

TEST_P(RealFaults, EndWithTheirMessageAndLeaveTheBulletinAndTheDataFileSound) {
  const RealFault& c = GetParam();
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(prepare(dir));
  const Snapshot old = snapshot_of(dir);
  const Snapshot rebuilt = run_without_fault(dir);
  ASSERT_NO_FATAL_FAILURE(give_to_nobody(dir));
  ASSERT_NO_FATAL_FAILURE(c.make(dir));
  ProgramResult result;
  const bool ran = run_as_nobody(dir, result);
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
  if (!ran) GTEST_SKIP() << "the program cannot be run as user nobody here";

  if (c.message == nullptr) {
    EXPECT_EQ(result.status, 0) << result.transcript;
    EXPECT_EQ(panel_text(result.transcript, 3).substr(0, 16), "Job completed in");
  } else {
    EXPECT_EQ(result.status, 1) << result.transcript;
    EXPECT_EQ(panel_text(result.transcript, 3), c.message);
    EXPECT_EQ(below_panel(result.transcript), c.cause);
  }
  EXPECT_EQ(panel_text(result.transcript, 4), c.file_line);
  expect_left(dir, "callers.mec", c.bulletin, old.bulletin, rebuilt.bulletin);
  expect_left(dir, "kestrin.dat", c.data, old.data, rebuilt.data);
  if (c.data == Left::old) {
    EXPECT_FALSE(dir.exists("kestrin.dat.new")) << "a new data file that never took its name";
  }
  if (c.data != Left::directory) {
    EXPECT_EQ(testing::data_file_problem(dir.read("kestrin.dat")), "");
  }
  if (c.also != nullptr) c.also(dir);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, RealFaults, ::testing::ValuesIn(real_faults),
                         [](const auto& info) { return std::string(info.param.name); });

// The bulletin in a directory of its own that the run may not write: the
// cause names the bulletin as found there, whatever the sentence.
TEST(RealFaultsOfTheBulletin, ADirectoryThatMayNotBeWrittenNamesTheBulletinThere) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(prepare(dir));
  fs::create_directory(dir.file("misc"));
  for (const char* name : {"callers.mec", "callers.bbs"}) {
    fs::rename(dir.file(name), dir.file(std::string("misc/") + name));
  }
  std::string config = dir.read("kestrin.cfg");
  config.replace(config.find("-OUcallers"), 10, "-OUMISC\\callers");
  dir.write("kestrin.cfg", config);
  const std::string old = dir.read("misc/callers.mec");
  ASSERT_NO_FATAL_FAILURE(give_to_nobody(dir));
  fs::permissions(dir.file("misc"), fs::perms(0555));
  ProgramResult result;
  const bool ran = run_as_nobody(dir, result);
  fs::permissions(dir.file("misc"), fs::perms::owner_all, fs::perm_options::add);
  if (!ran) GTEST_SKIP() << "the program cannot be run as user nobody here";
  EXPECT_EQ(result.status, 1) << result.transcript;
  const std::string cause = below_panel(result.transcript);
  EXPECT_NE(cause.find("misc/callers2.mec"), std::string::npos) << cause;
  const std::string refused = ": Permission denied (error 75)";
  ASSERT_GE(cause.size(), refused.size());
  EXPECT_EQ(cause.substr(cause.size() - refused.size()), refused) << cause;
  EXPECT_EQ(dir.read("misc/callers.mec"), old);
}

struct FullDisk {
  const char* name;
  long blocks_left;
  const char* message;
  const char* file_line;
  Left data;
  const char* cause;
};

void PrintTo(const FullDisk& c, std::ostream* out) { *out << c.name; }

const FullDisk full_disks[] = {
    // Not a block for the first list file.
    {"FullFromTheStart", 0, msg::cannot_write_lists, "SCR.(X)", Left::old,
     "line 11 of kestrin.cfg: write record 1 of scr.(x): No space left on device (error 61)"},
    // Room for the three list files, none for the new bulletin, whose
    // lines reach the disk when it is closed at the end: the sentence and
    // the file line name the new bulletin. The call is counted with the
    // bulletin that lists it, so the data file stays as it was.
    {"FullWhenTheNewBulletinIsWritten", 3, msg::cannot_write_bulletin, "CALLERS2.MEC", Left::old,
     "write callers2.mec: No space left on device (error 61)"},
};

class DiskFull : public ::testing::TestWithParam<FullDisk> {};

TEST_P(DiskFull, EndsWithItsMessageAndTheNextRunCompletesOnceThereIsRoom) {
  const FullDisk& c = GetParam();
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(prepare(dir));
  const Snapshot old = snapshot_of(dir);
  const Snapshot rebuilt = run_without_fault(dir);
  ScratchDir outside;
  const testing::SmallDisk disk(outside.file("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (" << disk.why() << ")";
  const std::string place = outside.file("disk");
  testing::copy_directory(dir.path(), place);
  ASSERT_NO_FATAL_FAILURE(disk.fill_leaving(c.blocks_left));

  const ProgramResult result = run_in(place);
  EXPECT_EQ(result.status, 1) << result.transcript;
  EXPECT_EQ(panel_text(result.transcript, 3), c.message);
  EXPECT_EQ(panel_text(result.transcript, 4), c.file_line);
  EXPECT_EQ(below_panel(result.transcript), c.cause);
  EXPECT_EQ(read_file(place + "/callers.mec"), old.bulletin);
  const std::string data = read_file(place + "/kestrin.dat");
  EXPECT_EQ(testing::data_file_problem(data), "");
  EXPECT_EQ(testing::ten_records(data),
            testing::ten_records(c.data == Left::old ? old.data : rebuilt.data));

  disk.empty_filler();
  const ProgramResult next = run_in(place);
  EXPECT_EQ(next.status, 0) << next.transcript;
  EXPECT_EQ(panel_text(next.transcript, 3).substr(0, 16), "Job completed in");
}

INSTANTIATE_TEST_SUITE_P(RealFaults, DiskFull, ::testing::ValuesIn(full_disks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrin
