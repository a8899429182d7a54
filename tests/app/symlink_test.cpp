// A link planted at a name the program writes, pointing at a file outside
// the installation or at nothing, is never followed for writing: the file it
// points to keeps its bytes, nothing is made where a dangling link points,
// and no opening for writing resolves through a link. The run goes on as it
// would without the link, which it replaces where it writes that name, or
// it stops with that file's sentence; a history that is a link stops the
// run once the bulletin is compiled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/messages.h"
#include "support/board_runs.h"
#include "support/installation_files.h"
#include "support/state_run.h"
#include "support/system_call_hooks.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::BoardRun;
using testing::DataFile;
using testing::InstallationFiles;
using testing::ScratchDir;
using testing::TestRun;

// A name a run may write, and the sentences a run may stop with for a link
// there: that file's own.
struct Name {
  const char* name;
  std::vector<std::string> stops = {};
};

const std::vector<std::string> bulletin_stops = {
    msg::cannot_create_output, msg::cannot_write_bulletin, msg::cannot_keep_bulletin};

const Name names[] = {
    {"kestrin.dat", {msg::bad_data_file}},
    {"kestrin.dat.new"},
    {"callers.mec", bulletin_stops},
    {"callers.mec.new"},
    {"callers.bbs", bulletin_stops},
    {"callers.bbs.new"},
    {"callers0.mec"},
    {"callers1.mec", bulletin_stops},
    {"callers1.bbs", bulletin_stops},
    {"callers1.mec.new"},
    {"callers1.bbs.new"},
    {"callers2.mec"},
    {"callers2.bbs"},
    {"scr.(x)"},
    {"for.(x)"},
    {"exc.(x)"},
    {"kestrin.ctl"},
    {"callers.jsonl", {msg::cannot_write_history}},
};

bool is_link(const char* path) {
  struct stat st {};
  return ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

// Every opening for writing that resolved through a link, or that opened
// the victim by any way.
class LinkWatch {
 public:
  explicit LinkWatch(const std::string& victim)
      : hooks_([this, victim](const testing::SystemCallHooks& below) {
          testing::SystemCallHooks hooks;
          hooks.open = [this, victim, below](const char* path, int flags, mode_t mode) {
            const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
            const bool link = writes && is_link(path);
            const int fd = below.open(path, flags, mode);
            if (fd >= 0 && writes && (link || is_victim(fd, victim))) through.push_back(path);
            return fd;
          };
          return hooks;
        }) {}

  std::vector<std::string> through;

 private:
  static bool is_victim(int fd, const std::string& victim) {
    struct stat opened {};
    struct stat target {};
    return ::fstat(fd, &opened) == 0 && ::stat(victim.c_str(), &target) == 0 &&
           opened.st_dev == target.st_dev && opened.st_ino == target.st_ino;
  }

  testing::HookedSystemCalls hooks_;
};

// The installation in the kind's state and what a run on it without any
// link leaves. Its compiler makes the compiled bulletin anew, so that what
// it writes is never the program's doing.
struct Board {
  explicit Board(const BoardRun& kind) : kind(kind) {
    EXPECT_TRUE(testing::prepare_board(base, kind, [](const ScratchDir& dir) {
      dir.write("mecca.sh", "rm -f \"${1%.*}.bbs\" && cp \"$1\" \"${1%.*}.bbs\"\n");
    }));
    before = testing::files_of(base.dir);
    TestRun t;
    testing::copy_directory(base.dir.path(), t.dir.path());
    EXPECT_EQ(testing::run_board(t, kind.arguments), 0);
    clean = testing::files_of(t.dir, DataFile::ten_records);
  }
  const BoardRun& kind;
  TestRun base;
  InstallationFiles before, clean;
};

// One link planted on a copy of the board: at a file outside that holds
// the bytes the name held (or others, for a name that was not there), or
// at nothing.
struct Planted {
  Planted(const Board& board, const Name& name, bool dangling) : name(name), dangling(dangling) {
    testing::copy_directory(board.base.dir.path(), t.dir.path());
    const std::string at = t.dir.file(name.name);
    bytes = t.dir.exists(name.name) ? t.dir.read(name.name) : "keep me\r\n";
    std::filesystem::remove(at);
    if (!dangling) outside.write("victim", bytes);
    EXPECT_EQ(::symlink(victim().c_str(), at.c_str()), 0);
  }
  std::string victim() const { return outside.file("victim"); }
  std::string link_state() const { return "link to " + victim(); }

  const Name& name;
  const bool dangling;
  ScratchDir outside;
  TestRun t;
  std::string bytes;
};

std::string state_of(const InstallationFiles& files, const std::string& name) {
  const auto found = files.find(name);
  return found == files.end() ? "none" : found->second;
}

// The names that hold the planted link after the run: it may be moved on
// (a kept day's to the next day's name), as a file is, and never written.
std::vector<std::string> holding_the_link(const InstallationFiles& left, const Planted& p) {
  std::vector<std::string> holding{p.name.name};
  for (const auto& [name, state] : left) {
    if (state == p.link_state()) holding.push_back(name);
  }
  return holding;
}

// What is wrong with the end of a completed run; empty when nothing is.
std::string completed_problem(const Board& board, const Planted& p) {
  const InstallationFiles left = testing::files_of(p.t.dir, DataFile::ten_records);
  const std::string name = p.name.name;
  std::string wrong = testing::difference(board.clean, left, holding_the_link(left, p));
  const std::string there = state_of(left, name);
  const bool as_clean = there == state_of(board.clean, name);
  const std::vector<std::string> passed = testing::may_leave_as_they_were(board.kind);
  // The link stays only where the run leaves that name as it was.
  const bool untouched =
      there == p.link_state() && (state_of(board.before, name) == state_of(board.clean, name) ||
                                  std::find(passed.begin(), passed.end(), name) != passed.end());
  if (!as_clean && !untouched) wrong += " " + name + " is neither replaced nor left alone;";
  return wrong;
}

// What is wrong with the end of a run that stopped; empty when nothing is.
std::string stopped_problem(const Board& board, const Planted& p) {
  const std::string sentence = testing::status_line(p.t.console);
  const std::string name = p.name.name;
  const auto& stops = p.name.stops;
  if (std::find(stops.begin(), stops.end(), sentence) == stops.end()) return " not its sentence;";
  std::string wrong;
  if (state_of(testing::files_of(p.t.dir), name) != p.link_state()) wrong += " the link is gone;";
  // A history is written once the bulletin is in place and compiled.
  if (sentence == msg::cannot_write_history) {
    return wrong + testing::difference(board.clean,
                                       testing::files_of(p.t.dir, DataFile::ten_records), {name});
  }
  return wrong + testing::difference(board.before, testing::files_of(p.t.dir), {name});
}

std::string problem_of(const Board& board, Planted& p) {
  int status = -1;
  std::vector<std::string> through;
  {
    LinkWatch watch(p.victim());
    status = testing::run_board(p.t, board.kind.arguments);
    through = watch.through;
  }
  std::string wrong;
  if (p.dangling && std::filesystem::exists(p.victim())) wrong += " the link's target was made;";
  if (!p.dangling && p.outside.read("victim") != p.bytes) wrong += " the victim was written;";
  for (const std::string& path : through) {
    wrong += " opened for writing through a link: " + path + ";";
  }
  if (status == 0) wrong += completed_problem(board, p);
  if (status == 1) wrong += stopped_problem(board, p);
  if (status != 0 && status != 1) wrong += " no exit status of the program;";
  return wrong.empty() ? "" : testing::end_of_run(p.t.console, status) + ":" + wrong;
}

class PlantedLinks : public ::testing::TestWithParam<BoardRun> {};

TEST_P(PlantedLinks, AreNeverFollowedForWriting) {
  const Board board(GetParam());
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the board was not prepared";
  std::string problems;
  for (const Name& name : names) {
    for (const bool dangling : {false, true}) {
      Planted planted(board, name, dangling);
      const std::string problem = problem_of(board, planted);
      if (!problem.empty()) {
        problems += std::string(name.name) + (dangling ? ", dangling: " : ": ") + problem + "\n";
      }
    }
  }
  EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(EveryName, PlantedLinks, ::testing::ValuesIn(testing::kinds_of_run()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrin
