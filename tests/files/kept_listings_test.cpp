#include "files/kept_listings.h"

#include <gtest/gtest.h>

#include "files/file_names.h"
#include "files/file_services.h"
#include "files/files.h"
#include "files/text_input.h"
#include "files/text_output.h"
#include "support/error_of.h"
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
  forget_listings(files);
  EXPECT_EQ(found("GONE.TXT"), "gone.txt");
  delete_files(files, "gone.txt");
  EXPECT_EQ(found("GONE.TXT"), "(none)");
  EXPECT_EQ(found("gone.txt"), "(none)");
  dir.write("new.txt", "x");
  forget_listings(files);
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
  forget_listings(files);
  EXPECT_EQ(found("COMPILED.BBS"), "compiled.bbs");
  dir.write("other.bbs", "x");
  EXPECT_EQ(resolve_name(real_disk(), "OTHER.BBS").path, "other.bbs");
}

TEST_F(KeptListingsOfARun, AnOpenedFileIsFoundByItsListedName) {
  dir.write("Day.Scr", "TOP\r\n");
  forget_listings(files);
  const FileId f = open_text_input(files, "DAY.SCR");
  EXPECT_EQ(read_line(files, f), "TOP");
  close(files, f);
  EXPECT_EQ(error_of([&] { open_text_input(files, "NONE.SCR"); }), err::file_not_found);
}

}  // namespace
}  // namespace kestrin
