#include "files/kept_listings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>

#include "files/file_names.h"
#include "files/file_services.h"
#include "files/files.h"
#include "files/system_calls.h"
#include "files/text_input.h"
#include "files/text_output.h"
#include "support/error_of.h"
#include "support/faulty_disk.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::error_of;

// A run's file table that keeps listings, with the current directory
// already read: a name not found as written was looked for.
struct KeptListingsOfARun : ::testing::Test {
  KeptListingsOfARun() {
    keep_listings(files);
    dir.write("old.txt", "old");
    EXPECT_FALSE(resolve_name(disk_of(files), "MISSING.TXT").exists);
  }
  std::string found(const std::string& name) {
    const ResolvedName r = resolve_name(disk_of(files), name);
    return r.exists ? r.path : "(none)";
  }
  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  FileTable files;
};

// Every way the file layer makes an entry: found in another case after.
TEST_F(KeptListingsOfARun, FindWhatTheFileLayerMakes) {
  close(files, create_text_output(files, "made.txt"));
  close(files, create_record_file(files, "made.rec"));
  close(files, open_text_output(files, "out.txt"));
  close(files, open_record_file(files, "data.dat"));
  rename_file(files, "old.txt", "renamed.txt");
  EXPECT_EQ(found("MADE.TXT"), "made.txt");
  EXPECT_EQ(found("made.txt"), "made.txt");
  EXPECT_EQ(found("MADE.REC"), "made.rec");
  EXPECT_EQ(found("OUT.TXT"), "out.txt");
  EXPECT_EQ(found("DATA.DAT"), "data.dat");
  EXPECT_EQ(found("RENAMED.TXT"), "renamed.txt");
  EXPECT_EQ(found("OLD.TXT"), "(none)");
}

TEST_F(KeptListingsOfARun, LoseWhatTheFileLayerRemoves) {
  dir.write("gone.txt", "x");  // behind the layer's back: the listing is read again
  doubt_listings(files);
  EXPECT_EQ(found("GONE.TXT"), "gone.txt");
  delete_files(files, "gone.txt");
  EXPECT_EQ(found("GONE.TXT"), "(none)");
  EXPECT_EQ(found("gone.txt"), "(none)");
  dir.write("new.txt", "x");
  doubt_listings(files);
  replace_file(files, "new.txt", "old.txt");
  EXPECT_EQ(found("NEW.TXT"), "(none)");
  EXPECT_EQ(found("new.txt"), "(none)");
  EXPECT_EQ(found("OLD.TXT"), "old.txt");
}

// "./" names the current directory too: a change made through one name
// leaves no listing under the other that misses it.
TEST_F(KeptListingsOfARun, AnotherNameOfTheDirectoryIsNotLeftBehind) {
  EXPECT_EQ(found(".\\MISSING.TXT"), "(none)");
  close(files, create_text_output(files, "made.txt"));
  EXPECT_EQ(found(".\\MADE.TXT"), "./made.txt");
  delete_files(files, ".\\made.txt");
  EXPECT_EQ(found("MADE.TXT"), "(none)");
}

// A listing cannot see what another process does: the compiler's files are
// found once the listings are forgotten, and always when none are kept.
TEST_F(KeptListingsOfARun, WhatAnotherProcessMakesIsFoundOnceTheListingsAreForgotten) {
  dir.write("compiled.bbs", "x");
  EXPECT_EQ(found("COMPILED.BBS"), "(none)");
  doubt_listings(files);
  EXPECT_EQ(found("COMPILED.BBS"), "compiled.bbs");
  dir.write("other.bbs", "x");
  EXPECT_EQ(resolve_name(real_disk(), "OTHER.BBS").path, "other.bbs");
}

TEST_F(KeptListingsOfARun, AnOpenedFileIsFoundByItsListedName) {
  dir.write("Day.Scr", "TOP\r\n");
  doubt_listings(files);
  const FileId f = open_text_input(files, "DAY.SCR");
  EXPECT_EQ(read_line(files, f), "TOP");
  close(files, f);
  EXPECT_EQ(error_of([&] { open_text_input(files, "NONE.SCR"); }), err::file_not_found);
}

// Listings over a disk that counts its looks ("stat", "list"), with the
// coarse clock and the directory's change and modification times in the
// test's hands: another hand's change is a new file and a later time, and
// one in the same tick as the stamp leaves the time as it was.
struct DoubtedListings : ::testing::Test {
  static constexpr long long second = 1'000'000'000;
  static inline long long clock_ns = 0;
  static inline long long changed_ns = 0;

  static timespec time_of(long long ns) { return {static_cast<time_t>(ns / second), ns % second}; }

  DoubtedListings() {
    dir.write("Day.Scr", "x");
    system_calls().clock_gettime = [](clockid_t, timespec* now) {
      *now = time_of(clock_ns);
      return 0;
    };
    system_calls().stat = [](const char* path, struct stat* st) {
      const int e = true_system_calls().stat(path, st);
      if (e == 0 && S_ISDIR(st->st_mode)) st->st_ctim = st->st_mtim = time_of(changed_ns);
      return e;
    };
  }
  std::string found(const std::string& name) {
    const ResolvedName r = resolve_name(kept, name);
    return r.exists ? r.path : "(none)";
  }
  // The directory read by a name not found as written, at the clock's time.
  void read_at(long long now) {
    clock_ns = now;
    EXPECT_EQ(found("DAY.SCR"), "Day.Scr");
    EXPECT_EQ(looks["list"], 1);
  }
  void another_hand_adds(const std::string& name, long long changed) {
    dir.write(name, "x");
    changed_ns = changed;
  }

  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  SystemCallsScope calls;
  std::map<std::string, int> looks;
  testing::FaultyDisk counted{real_disk(), [this](const std::string& operation, const std::string&) {
                                ++looks[operation];
                                return 0;
                              }};
  KeptListings kept{counted};
};

struct DoubtCase {
  const char* what;
  long long changed;  // the directory's times when it is read
  long long read;     // the clock then
  long long after;    // the directory's times once another hand added Other.Txt
  int lists;          // readings of the directory in all
  int stats;          // looks at the directory itself in all
};

// A doubted listing is confirmed by one look at the directory when its
// stamp is the same and older than the reading; else it is read anew, and
// the file another hand added is found in another letter case.
TEST_F(DoubtedListings, AreReusedOnlyWhileTheStampTellsTheyHold) {
  constexpr long long s = second;
  const DoubtCase cases[] = {
      {"unchanged", 1000 * s + 250'000'000, 1000 * s + 300'000'000, 0, 1, 2},
      {"a file added later", 1000 * s + 250'000'000, 1000 * s + 300'000'000,
       1000 * s + 400'000'000, 2, 3},
      {"a file added in the stamp's tick", 1000 * s + 300'000'000, 1000 * s + 300'000'000,
       1000 * s + 300'000'000, 2, 2},
      {"whole seconds: added in the same two", 1000 * s, 1001 * s + 500'000'000, 1000 * s, 2, 2},
      {"whole seconds, unchanged since an earlier two", 1000 * s, 1002 * s, 0, 1, 2},
  };
  for (const DoubtCase& c : cases) {
    SCOPED_TRACE(c.what);
    looks.clear();
    kept.forget();
    std::remove(dir.file("Other.Txt").c_str());
    changed_ns = c.changed;
    read_at(c.read);
    if (c.after != 0) another_hand_adds("Other.Txt", c.after);
    kept.doubt();
    clock_ns = c.read + 10 * s;
    EXPECT_EQ(found("OTHER.TXT"), c.after != 0 ? "Other.Txt" : "(none)");
    EXPECT_EQ(found("DAY.SCR"), "Day.Scr");
    EXPECT_EQ(looks["list"], c.lists);
    EXPECT_EQ(looks["stat"], c.stats);
  }
}

// A change of ours in a doubted directory comes after its confirmation:
// a listing that another hand's change left behind is read anew, never
// taken for the directory with our entry added.
TEST_F(DoubtedListings, AreConfirmedBeforeOurChangeIsNoted) {
  constexpr long long s = second;
  for (const bool other_hand : {false, true}) {
    SCOPED_TRACE(other_hand ? "another hand added a file" : "unchanged");
    looks.clear();
    kept.forget();
    changed_ns = 1000 * s;
    read_at(1005 * s);
    if (other_hand) another_hand_adds("Other.Txt", 1010 * s);
    kept.doubt();
    DiskHandle made = no_handle;
    ASSERT_EQ(kept.open("made.txt", O_WRONLY | O_CREAT | O_EXCL, made), 0);
    kept.close(made);
    changed_ns = 1020 * s;  // our own change
    EXPECT_EQ(found("MADE.TXT"), "made.txt");
    EXPECT_EQ(found("OTHER.TXT"), other_hand ? "Other.Txt" : "(none)");
    EXPECT_EQ(looks["list"], other_hand ? 2 : 1);
    std::remove(dir.file("made.txt").c_str());
  }
}

// A run's plan reads the disk below through the listings kept of it, and
// writes through them what it writes there; once the plan is taken they
// hold what the disk holds, and nothing the plan only meant to make.
TEST_F(DoubtedListings, OfTheDiskBelowOutlastARunsPlan) {
  changed_ns = 1000 * second;
  clock_ns = 1005 * second;
  FileTable files(counted);
  keep_listings(files);
  EXPECT_FALSE(file_exists(files, "NONE.TXT"));
  begin_plan(files);
  write_through(files, "through.txt");
  EXPECT_TRUE(file_exists(files, "DAY.SCR"));
  close(files, create_text_output(files, "Planned.Txt"));
  close(files, create_text_output(files, "through.txt"));
  EXPECT_TRUE(file_exists(files, "PLANNED.TXT"));
  take_plan(files);
  EXPECT_FALSE(file_exists(files, "PLANNED.TXT"));
  EXPECT_TRUE(file_exists(files, "THROUGH.TXT"));
  EXPECT_EQ(looks["list"], 1);
  abandon_plan(files);
  EXPECT_FALSE(file_exists(files, "THROUGH.TXT"));
  EXPECT_EQ(looks["list"], 1);
}

}  // namespace
}  // namespace kestrin
