// The file layer of a dry run: every creation, write, deletion and rename is
// kept in memory, every later opening and lookup sees it, the disk is left
// byte for byte and entry for entry as it was, and what the system would
// refuse is refused all the same.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "files/file_services.h"
#include "files/files.h"
#include "files/record_access.h"
#include "files/text_input.h"
#include "files/text_output.h"
#include "support/error_of.h"
#include "support/file_tree.h"
#include "support/test_run.h"
#include "support/unprivileged.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::error_of;
namespace fs = std::filesystem;

struct InMemory : ::testing::Test {
  InMemory() {
    dir.write("Data.DAT", "0123456789");
    dir.write("old.mec", "old\r\n");
    dir.write("a.lst", "a");
    // Files written one after the other may or may not share a timestamp:
    // old.mec is made plainly newer, so that a comparison of times is fixed.
    const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 60, 0}};
    ::utimensat(AT_FDCWD, dir.file("old.mec").c_str(), later, 0);
    dir.write("b.LST", "b");
    ::mkdir(dir.file("sub").c_str(), 0755);
    dir.write("sub/log.txt", "line 1\r\nline 2\r\n");
    before = testing::tree_of(dir.path());
    keep_changes_in_memory(files);
  }
  ~InMemory() override { EXPECT_EQ(testing::tree_of(dir.path()), before) << "the disk was changed"; }

  std::string text_of(const Text& name) {
    const FileId f = open_text_input(files, name);
    std::string text;
    while (!at_end(files, f)) text += read_line(files, f) + "|";
    close(files, f);
    return text;
  }

  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  FileTable files;
  std::map<std::string, std::string> before;  // the disk, as it must stay
};

TEST_F(InMemory, WrittenAndCreatedFilesAreReadBackAndFoundInEitherCase) {
  const FileId out = open_text_output(files, "OLD.MEC");  // empties it, in memory
  write_line(files, out, "new");
  close(files, out);
  EXPECT_EQ(text_of("old.mec"), "new|");
  const FileId made = create_text_output(files, "sub\\Made.txt");
  write_line(files, made, "made");
  close(files, made);
  EXPECT_EQ(text_of("SUB\\MADE.TXT"), "made|") << "a file of the run is found as on disk";
  EXPECT_TRUE(file_exists(files, "sub/made.txt"));
  EXPECT_TRUE(is_regular_file(files, "sub/made.txt"));
  write_whole_file(files, "data.dat", "whole");
  EXPECT_EQ(read_whole_file(files, "DATA.DAT"), "whole");
  EXPECT_FALSE(keeps_changes_in_memory(FileTable{}));
  EXPECT_TRUE(keeps_changes_in_memory(files));
}

// A record file is read from disk until its first write; from then on every
// opening of it, also one made before and one that has read from the disk
// already, reads what the run wrote.
TEST_F(InMemory, RecordFileIsCopiedAtItsFirstWrite) {
  const FileId early = open_record_file(files, "data.dat");
  const FileId rec = open_record_file(files, "data.dat");
  const FileId read_before = open_record_file(files, "data.dat");
  seek_record(files, read_before, 2);
  EXPECT_EQ(read_record_text(files, read_before), "");  // past the end on disk
  seek_record(files, rec, 1);
  write_record_text(files, rec, "ab");
  EXPECT_EQ(read_record_text(files, early), "ab");
  seek_record(files, read_before, 1);
  EXPECT_EQ(read_record_text(files, read_before), "ab");
  close_all(files);
  EXPECT_EQ(read_whole_file(files, "data.dat"), std::string("\x02\x00" "ab", 4) + "456789");
  const FileId log = open_binary_for_reading(files, "SUB\\LOG.TXT");
  EXPECT_EQ(file_length(files, log), 16);
  close(files, log);
}

TEST_F(InMemory, DeletedAndRenamedFilesAreGoneForTheRestOfTheRun) {
  delete_files(files, "*.lst");
  EXPECT_EQ(error_of([&] { open_text_input(files, "a.lst"); }), err::file_not_found);
  EXPECT_EQ(error_of([&] { delete_files(files, "*.LST"); }), err::file_not_found);
  EXPECT_FALSE(file_exists(files, "B.lst"));
  rename_file(files, "old.mec", "renamed.mec");
  EXPECT_EQ(text_of("renamed.mec"), "old|");
  EXPECT_FALSE(file_exists(files, "old.mec"));
  EXPECT_EQ(error_of([&] { rename_file(files, "renamed.mec", "data.dat"); }),
            err::file_already_exists);
  replace_file(files, "renamed.mec", "data.dat");
  EXPECT_EQ(text_of("data.dat"), "old|");
  // Made again after its removal, the name holds the new file alone.
  const FileId again = create_record_file(files, "a.lst");
  write_record_text(files, again, "x");
  close(files, again);
  EXPECT_EQ(read_whole_file(files, "a.lst"), std::string("\x01\x00x", 3));
}

// The listings that a run keeps of its directories see the run's changes
// as they would see real ones: a listing read before them is kept up to
// date, and one read after them is read with them.
TEST_F(InMemory, KeptListingsSeeTheChangesAsMade) {
  keep_listings(files);
  EXPECT_FALSE(file_exists(files, "NONE.TXT"));  // the current directory is read
  ASSERT_NE(disk_of(files).kept_listing(""), nullptr);
  close(files, create_text_output(files, "made.txt"));
  delete_files(files, "*.lst");
  rename_file(files, "old.mec", "renamed.mec");
  write_whole_file(files, "whole.dat", "whole");
  for (const bool read_again : {false, true}) {
    if (read_again) doubt_listings(files);
    const std::string when = read_again ? "read after the changes" : "kept up to date";
    EXPECT_TRUE(file_exists(files, "MADE.TXT")) << when;
    EXPECT_TRUE(file_exists(files, "RENAMED.MEC")) << when;
    EXPECT_TRUE(file_exists(files, "WHOLE.DAT")) << when;
    EXPECT_TRUE(file_exists(files, "DATA.DAT")) << when;
    EXPECT_FALSE(file_exists(files, "OLD.MEC")) << when;
    EXPECT_FALSE(file_exists(files, "A.LST")) << when;
    EXPECT_FALSE(file_exists(files, "b.LST")) << when;
    EXPECT_EQ(text_of("RENAMED.MEC"), "old|") << when;
  }
}

TEST_F(InMemory, WrittenFileCountsAsNewerThanAnyOnDisk) {
  EXPECT_FALSE(missing_or_older(files, "old.mec", "a.lst"));
  const FileId out = open_text_output(files, "a.lst");
  close(files, out);
  EXPECT_TRUE(missing_or_older(files, "old.mec", "a.lst"));
  EXPECT_TRUE(missing_or_older(files, "none.bbs", "a.lst"));
  EXPECT_FALSE(missing_or_older(files, "a.lst", "none.mec"));
}

// The same refusal, in memory and on disk, for what does not need a
// privilege that root has anyway.
struct Refusal {
  const char* name;
  std::function<void(const testing::ScratchDir&)> make;
  std::function<void(FileTable&)> operation;
};

const Refusal refusals[] = {
    {"DirectoryInThePlaceOfANewFile",
     [](const testing::ScratchDir& d) { fs::create_directory(d.file("new.mec")); },
     [](FileTable& f) { create_text_output(f, "new.mec"); }},
    {"DirectoryOpenedForWriting",
     [](const testing::ScratchDir& d) { fs::create_directory(d.file("out.mec")); },
     [](FileTable& f) { open_text_output(f, "out.mec"); }},
    {"NameInAMissingDirectory", [](const testing::ScratchDir&) {},
     [](FileTable& f) { open_record_file(f, "nodir\\data.dat"); }},
    {"RenameOfAMissingFile", [](const testing::ScratchDir&) {},
     [](FileTable& f) { replace_file(f, "none.mec", "old.mec"); }},
    {"FileOpenInTheProgram",
     [](const testing::ScratchDir& d) { d.write("open.mec", "x"); },
     [](FileTable& f) {
       open_text_input(f, "open.mec");
       delete_files(f, "open.mec");
     }},
};

TEST(InMemoryRefusals, AreTheRefusalsOfTheDisk) {
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.name);
    int numbers[2] = {0, 0};
    for (const bool in_memory : {false, true}) {
      testing::ScratchDir dir;
      testing::CurrentDir cwd(dir.path());
      c.make(dir);
      FileTable files;
      if (in_memory) keep_changes_in_memory(files);
      numbers[in_memory] = error_of([&] { c.operation(files); });
    }
    EXPECT_NE(numbers[0], 0);
    EXPECT_EQ(numbers[1], numbers[0]);
  }
}

// What a user may not do to a directory or a file of another's: refused in
// memory as the system refuses it on disk.
TEST(InMemoryRefusals, ADirectoryOrAFileThatMayNotBeWritten) {
  testing::ScratchDir dir;
  fs::permissions(dir.path(), fs::perms(0755));  // the unprivileged user may look in
  fs::create_directory(dir.file("locked"));
  dir.write("locked/data.dat", "x");
  dir.write("readonly.mec", "x");
  fs::permissions(dir.file("locked"), fs::perms(0555));
  fs::permissions(dir.file("readonly.mec"), fs::perms(0444));
  const testing::UnprivilegedResult child = testing::run_unprivileged([&]() -> std::string {
    testing::CurrentDir cwd(dir.path());
    FileTable files;
    keep_changes_in_memory(files);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"create", [&] { create_text_output(files, "locked\\new.mec"); }},
        {"empty", [&] { open_text_output(files, "readonly.mec"); }},
        {"delete", [&] { delete_files(files, "locked\\data.dat"); }},
        {"replace whole", [&] { write_whole_file(files, "locked\\data.dat", "y"); }},
    };
    std::string wrong;
    for (const auto& [what, operation] : cases) {
      const int number = error_of(operation);
      if (number != err::path_file_access_error) {
        wrong += std::string(what) + " gave " + std::to_string(number) + "; ";
      }
    }
    return wrong;
  });
  fs::permissions(dir.file("locked"), fs::perms::owner_all, fs::perm_options::add);
  if (!child.ran) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(child.failure, "");
}

}  // namespace
}  // namespace kestrin
