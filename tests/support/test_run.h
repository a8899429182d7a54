// What the tests of a run need: a scratch directory that becomes the current
// directory, a pinned clock, a console model that writes nothing, and a Run
// wired to them.
#pragma once

#include <string>
#include <vector>

#include "app/run.h"
#include "files/files.h"
#include "system/console.h"
#include "system/services.h"

namespace kestrin::testing {

// A fresh directory under /tmp, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Makes a directory the current one for its lifetime.
class CurrentDir {
 public:
  explicit CurrentDir(const std::string& path);
  ~CurrentDir();
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;

 private:
  std::string previous_;
};

// A run in its own scratch directory with the clock pinned to `now`, which a
// test may change between calls. context is the run's context, names the
// names of its files.
struct TestRun {
  TestRun();

  ScratchDir dir;
  CurrentDir cwd{dir.path()};
  ClockReading now{1994, 3, 14, 18, 12, 30, 0};
  Console console;
  FileTable files;
  Run run{console, files, [this] { return now; }, ""};
  RunContext& context = run.context;
  RunFiles& names = run.names;
};

// Lines joined with CR LF after each, as the program writes text files.
std::string crlf_lines(const std::vector<std::string>& lines);

// A stand-in MECCA compiler in the directory, doing what the program relies
// on the real one for: given NAME.mec it writes NAME.bbs beside it, silently,
// and fails when NAME.mec is not there. Returns the MC value that runs it.
std::string write_stand_in_compiler(const ScratchDir& dir);

}  // namespace kestrin::testing
