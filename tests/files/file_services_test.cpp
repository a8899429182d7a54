/*
 * Checks deleting, renaming, replacing and block-wise reading of files by name. Each test starts
 * with the same small directory as the current one, calls a service through the fixture's
 * FileTable and then looks at the directory itself to see what changed. Failures are compared by
 * number through error_of, and the refusals are followed by checks that files kept their names or
 * contents. The table matters beyond opening: a file open in it can be neither deleted, renamed
 * nor replaced.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "files/file_services.h"
#include "files/files.h"
#include "support/error_of.h"
#include "support/test_run.h"
#include "support/unprivileged.h"
#include "text/checksum.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::error_of;

// The current directory holds a.mec, b.MEC, c.bbs, a directory d.mec and
// a file in a subdirectory.
struct FileServices : ::testing::Test {
  FileServices() {
    dir.write("a.mec", "A");
    dir.write("b.MEC", "B");
    dir.write("c.bbs", "C");
    ::mkdir(dir.file("d.mec").c_str(), 0755);
    ::mkdir(dir.file("sub").c_str(), 0755);
    dir.write("sub/e.mec", "E");
  }
  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  FileTable files;
};

// The pattern applies to one directory, so sub/e.mec outlives the first call and needs its own.
// The last call shows that a plain name is also found without its drive and in the other case.
TEST_F(FileServices, WildcardsDeleteEveryMatchingFileInEitherCase) {
  delete_files(files, "*.MEC");
  EXPECT_FALSE(dir.exists("a.mec"));
  EXPECT_FALSE(dir.exists("b.MEC"));
  EXPECT_TRUE(dir.exists("c.bbs"));
  EXPECT_TRUE(dir.exists("d.mec"));  // a directory is no match for a wildcard
  EXPECT_TRUE(dir.exists("sub/e.mec"));
  delete_files(files, "SUB\\?.mec");
  EXPECT_FALSE(dir.exists("sub/e.mec"));
  delete_files(files, "c:C.BBS");
  EXPECT_FALSE(dir.exists("c.bbs"));
}

TEST_F(FileServices, DeletingWithoutWildcardTakesTheOneResolvedFile) {
  // Now a.mec and A.MEC both exist. Neither equals A.mec, and A.MEC sorts first because capital A
  // comes before small a in byte order.
  dir.write("A.MEC", "other case");
  delete_files(files, "A.mec");  // no exact entry: the first in byte order
  EXPECT_FALSE(dir.exists("A.MEC"));
  EXPECT_TRUE(dir.exists("a.mec"));
}

TEST_F(FileServices, DeletingFailures) {
  // A missing directory counts as file not found when deleting, with or without a wildcard,
  // whereas renaming reports path not found. Wildcards are accepted only in the last part of a
  // name, and a directory named outright is an access error instead of being passed over.
  EXPECT_EQ(error_of([&] { delete_files(files, "*.xyz"); }), err::file_not_found);
  EXPECT_EQ(error_of([&] { delete_files(files, "none.mec"); }), err::file_not_found);
  EXPECT_EQ(error_of([&] { delete_files(files, "nodir\\*.mec"); }), err::file_not_found);
  EXPECT_EQ(error_of([&] { delete_files(files, "nodir\\a.mec"); }), err::file_not_found);
  EXPECT_EQ(error_of([&] { delete_files(files, "d.mec"); }), err::path_file_access_error);
  EXPECT_EQ(error_of([&] { delete_files(files, "s*\\e.mec"); }), err::bad_file_name);
  EXPECT_EQ(error_of([&] { delete_files(files, ""); }), err::bad_file_name_or_number);
  EXPECT_TRUE(dir.exists("d.mec"));
}

TEST_F(FileServices, FileOpenInTheProgramIsNeitherDeletedNorRenamed) {
  // The name resolves to b.MEC, and the calls below refer to it in yet another case, so the check
  // for open files has to work on the resolved file and not on the name as given.
  const FileId f = open_binary(files, "B.mec");
  EXPECT_EQ(error_of([&] { delete_files(files, "*.mec"); }), err::file_already_open);
  EXPECT_TRUE(dir.exists("a.mec"));  // nothing is deleted when one match is open
  EXPECT_EQ(error_of([&] { delete_files(files, "b.mec"); }), err::file_already_open);
  EXPECT_EQ(error_of([&] { rename_file(files, "b.mec", "x.mec"); }), err::file_already_open);
  // An open target is refused just like an open source, for renaming as well as for replacing.
  EXPECT_EQ(error_of([&] { rename_file(files, "a.mec", "b.mec"); }), err::file_already_open);
  EXPECT_EQ(error_of([&] { replace_file(files, "b.mec", "a.mec"); }), err::file_already_open);
  EXPECT_EQ(error_of([&] { replace_file(files, "a.mec", "b.mec"); }), err::file_already_open);
  close(files, f);
  EXPECT_EQ(dir.read("a.mec"), "A");
  EXPECT_EQ(dir.read("b.MEC"), "B");
}

TEST_F(FileServices, RenameGivesTheNewNameAsWritten) {
  rename_file(files, "A.MEC", "Callers.Mec");
  EXPECT_FALSE(dir.exists("a.mec"));
  EXPECT_EQ(dir.read("Callers.Mec"), "A");
  // Only the last part is taken as written: SUB finds the existing directory sub, while moved.mec
  // becomes the new name.
  rename_file(files, "callers.mec", "SUB\\moved.mec");
  EXPECT_EQ(dir.read("sub/moved.mec"), "A");
}

TEST_F(FileServices, RenameFailuresLeaveBothFilesAsTheyWere) {
  // C.BBS finds c.bbs in spite of its case. The plain POSIX rename would replace an existing
  // target silently, so this refusal protects its contents.
  EXPECT_EQ(error_of([&] { rename_file(files, "a.mec", "C.BBS"); }), err::file_already_exists);
  EXPECT_EQ(error_of([&] { rename_file(files, "none.mec", "x.mec"); }), err::file_not_found);
  EXPECT_EQ(error_of([&] { rename_file(files, "nodir\\a.mec", "x.mec"); }), err::path_not_found);
  EXPECT_EQ(error_of([&] { rename_file(files, "a.mec", "nodir\\x.mec"); }), err::path_not_found);
  EXPECT_EQ(error_of([&] { rename_file(files, "a.mec", "*.mec"); }), err::bad_file_name);
  EXPECT_EQ(dir.read("a.mec"), "A");
  EXPECT_EQ(dir.read("c.bbs"), "C");
}

// /dev/shm is a file system of its own on most systems: another drive.
TEST_F(FileServices, RenameToAnotherFileSystemFailsWith74) {
  struct stat here {};
  struct stat there {};
  // The test needs two different device numbers and a writable target directory; without them no
  // rename could cross file systems, so it is skipped.
  if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second file system at hand";
  }
  // The process id keeps runs at the same time apart. The unlink at the end clears the target away
  // in case a rename did go through.
  const std::string target = "/dev/shm/kestrin-test-" + std::to_string(::getpid());
  EXPECT_EQ(error_of([&] { rename_file(files, "a.mec", target); }), err::rename_across_disks);
  EXPECT_EQ(error_of([&] { replace_file(files, "a.mec", target); }), err::rename_across_disks);
  EXPECT_EQ(dir.read("a.mec"), "A");
  ::unlink(target.c_str());
}

TEST_F(FileServices, ReplaceMovesTheFileItselfOverTheOldOne) {
  dir.write("callers2.mec", "new bulletin");
  // The inode number is noted before the move. Finding it again under the new name shows that the
  // file itself was moved and not copied.
  struct stat before {};
  ASSERT_EQ(::stat(dir.file("callers2.mec").c_str(), &before), 0);
  replace_file(files, "CALLERS2.MEC", "A.MEC");
  EXPECT_FALSE(dir.exists("callers2.mec"));
  EXPECT_EQ(dir.read("a.mec"), "new bulletin");
  struct stat after {};
  ASSERT_EQ(::stat(dir.file("a.mec").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // With no file of the target's name, replacing works like a rename and takes the name as
  // written.
  replace_file(files, "a.mec", "Fresh.mec");
  EXPECT_EQ(dir.read("Fresh.mec"), "new bulletin");
  EXPECT_EQ(error_of([&] { replace_file(files, "none.mec", "b.mec"); }), err::file_not_found);
  EXPECT_EQ(dir.read("b.MEC"), "B");
}

// The new file takes the old one's permission bits and group, whatever its
// own were; a name that replaces nothing keeps its own.
TEST_F(FileServices, ReplaceGivesTheNewFileTheModeAndGroupOfTheOldOne) {
  // An ordinary user may give a file only to groups he belongs to, so the group is set and checked
  // only as root. The mode is checked for everyone.
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(dir.file("a.mec").c_str(), 0640), 0);
  if (root) {
    ASSERT_EQ(::chown(dir.file("a.mec").c_str(), 0, 65534), 0);
  }
  dir.write("callers2.mec", "new bulletin");
  // The modes differ on purpose: 0600 on the new file and 0640 on the old one show which of them
  // survives.
  ASSERT_EQ(::chmod(dir.file("callers2.mec").c_str(), 0600), 0);
  replace_file(files, "callers2.mec", "a.mec");
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("a.mec").c_str(), &st), 0);
  // The mask removes the file type bits, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_gid, 65534u);
  }

  dir.write("callers2.mec", "newer");
  ASSERT_EQ(::chmod(dir.file("callers2.mec").c_str(), 0604), 0);
  replace_file(files, "callers2.mec", "new.mec");
  ASSERT_EQ(::stat(dir.file("new.mec").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// A directory that may not be written refuses deleting and renaming in it.
// Root may change any directory, so the check runs as an unprivileged user.
TEST_F(FileServices, ReadOnlyDirectoryRefusesWith75) {
  // Mode 0555 still lets names be listed and found, so the refusals concern changing the directory
  // and not looking into it.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  // The first service that is not refused ends the check with its message; an empty string means
  // that all four were refused.
  const testing::UnprivilegedResult result = testing::run_unprivileged([] {
    FileTable files;
    if (error_of([&] { delete_files(files, "*.mec"); }) != err::path_file_access_error) {
      return "deleting was not refused with 75";
    }
    if (error_of([&] { rename_file(files, "c.bbs", "x.bbs"); }) != err::path_file_access_error) {
      return "renaming was not refused with 75";
    }
    if (error_of([&] { open_text_output(files, "new.txt"); }) != err::path_file_access_error) {
      return "creating was not refused with 75";
    }
    if (error_of([&] { open_record_file(files, "new.dat"); }) != err::path_file_access_error) {
      return "creating a record file was not refused with 75";
    }
    return "";
  });
  ::chmod(dir.path().c_str(), 0700);
  // The mode was set back before this point, so a skipped test also leaves a directory whose
  // entries can be removed.
  if (!result.ran) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_EQ(result.failure, "");
  EXPECT_TRUE(dir.exists("a.mec"));
  EXPECT_TRUE(dir.exists("c.bbs"));
}

// A file larger than one block comes in blocks that add up to the file, and
// the checksum summed over them is the one of the whole bytes.
TEST_F(FileServices, ReadsAFileInBlocksThatAddUpToIt) {
  std::string bytes;
  // The numbered lines make the text differ from place to place, so a block that is lost, repeated
  // or out of order changes the joined result.
  for (int i = 0; bytes.size() < 100000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  dir.write("big.mec", bytes);
  std::string joined;
  Checksum sum;
  int blocks = 0;
  // The block is a view, so its bytes are copied into joined and summed during the call instead of
  // being kept for later.
  read_file_in_blocks(files, "BIG.MEC", [&](std::string_view block) {
    joined += block;
    sum.add(block);
    ++blocks;
  });
  EXPECT_EQ(joined, bytes);
  EXPECT_GT(blocks, 1);
  EXPECT_EQ(sum.size, static_cast<long long>(bytes.size()));
  EXPECT_EQ(sum.text(), checksum_text(bytes));
  EXPECT_EQ(checksum_of_file(files, "big.mec").text(), sum.text());
  EXPECT_EQ(read_whole_file(files, "big.mec"), bytes);
  // A missing file reads as empty text and raises no error, so a caller cannot tell it from an
  // empty file by this result.
  EXPECT_EQ(read_whole_file(files, "none.mec"), "");
}

}  // namespace
}  // namespace kestrin
