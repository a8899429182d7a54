// The files a run only reads are opened for reading only: Maximus's log and
// last user file, the sysop's configuration, Screen and Format files, and the
// bulletin of the day so far. A file opened for writing, even when not a
// byte is written, asks for a permission the run has no use for and tells
// whatever watches the file that it was changed.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "support/board_runs.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::ProgramResult;
using testing::ProgramRun;
using testing::ScratchDir;

// A frozen clock when faketime is there, so that both runs fall on one day.
ProgramResult run_in(const ScratchDir& dir, const std::vector<std::string>& arguments = {}) {
  const std::string moment = testing::have_faketime() ? "1994-03-14 18:12:30" : "";
  return run_program_binary(ProgramRun{dir.path(), arguments, {"LC_ALL=C"}, moment});
}

// The names of the directory's files that were closed after being opened
// for writing, as inotify has reported them since the watch was set.
std::set<std::string> closed_after_writing(int watch) {
  std::set<std::string> names;
  alignas(inotify_event) char events[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(watch, events, sizeof events);
    if (n <= 0) return names;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0) names.insert(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// The files that a run of the program with these arguments closed after
// opening them for writing, in the test installation after one run of the
// day and the next call.
std::set<std::string> written_by_a_run(const std::vector<std::string>& arguments) {
  ScratchDir dir;
  testing::copy_fixture("board", dir);
  const ProgramResult first = run_in(dir);  // the bulletin of the day begins
  EXPECT_EQ(first.status, 0) << first.transcript;
  testing::append_next_call(dir);  // a call listed already would change nothing
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return {"(no inotify here)"};
  EXPECT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CLOSE_WRITE), 0);
  const ProgramResult run = run_in(dir, arguments);
  EXPECT_EQ(run.status, 0) << run.transcript;
  std::set<std::string> written = closed_after_writing(watch);
  ::close(watch);
  return written;
}

TEST(FilesOnlyRead, AreNeverOpenedForWriting) {
  const std::set<std::string> written = written_by_a_run({});
  if (written.count("(no inotify here)") != 0) GTEST_SKIP() << "no inotify here";
  EXPECT_EQ(written.count("callers2.mec"), 1u) << "the watch saw the new bulletin written";
  for (const char* name :
       {"kestrin.cfg", "day.scr", "day.for", "max.log", "lastus01.bbs", "callers.mec"}) {
    EXPECT_EQ(written.count(name), 0u) << name << " was opened for writing";
  }
}

// A reset proves the log's place by opening it, for reading.
TEST(FilesOnlyRead, TheResetOpensTheLogForReadingOnly) {
  const std::set<std::string> written = written_by_a_run({"-RESET"});
  if (written.count("(no inotify here)") != 0) GTEST_SKIP() << "no inotify here";
  EXPECT_EQ(written.count("kestrin.dat"), 1u) << "the watch saw the data file written";
  for (const char* name : {"kestrin.cfg", "max.log"}) {
    EXPECT_EQ(written.count(name), 0u) << name << " was opened for writing";
  }
}

}  // namespace
}  // namespace kestrin
