/*
 * Checks reading and writing a file by numbered records and by byte positions, through the real
 * files of a scratch directory. A record holds a two-byte length, low byte first, and then the
 * text; record n begins at (n - 1) times the record length, 128 unless the opening names another.
 * Most tests write through one opening, close it and compare the raw bytes on disk, so both the
 * layout and the absence of padding are pinned. Failures are provoked by bad arguments, injected
 * faults, a full disk or file permissions, and then the position and the file's bytes are checked
 * to be unharmed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.h"
#include "files/record_access.h"
#include "files/text_input.h"
#include "support/error_of.h"
#include "support/file_faults.h"
#include "support/small_disk.h"
#include "support/test_run.h"
#include "support/unprivileged.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::error_of;

// The bytes a record should have on disk: "ab" gives 2, 0, 'a', 'b'. The high length byte is fixed
// at 0, so it serves only texts shorter than 256 bytes.
std::string record(const std::string& text) {
  return std::string{static_cast<char>(text.size()), '\0'} + text;
}

// Order matters: cwd needs dir's path, and destruction runs backwards, so the file table goes
// first and the directory last.
struct Records : ::testing::Test {
  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  FileTable files;
};

TEST_F(Records, TwoLetterTextInANewFileGivesFourBytes) {
  const FileId f = open_record_file(files, "list.(x)");
  write_record_text(files, f, "ab");
  close(files, f);
  EXPECT_EQ(dir.read("list.(x)"), record("ab"));
}

// Records 1, 2 and 3 begin at bytes 0, 128 and 256. The last one ends with its text, so the file
// is 256 + 3 = 259 bytes long and not 384.
TEST_F(Records, EveryTextTakesOneRecordAndNothingIsPadded) {
  const FileId f = open_record_file(files, "list.(x)");
  write_record_text(files, f, "a");
  write_record_text(files, f, "");
  write_record_text(files, f, "c");
  close(files, f);
  const std::string bytes = dir.read("list.(x)");
  ASSERT_EQ(bytes.size(), 259u);
  EXPECT_EQ(bytes.substr(0, 3), record("a"));
  EXPECT_EQ(bytes.substr(128, 2), record(""));
  EXPECT_EQ(bytes.substr(256), record("c"));

  const FileId g = open_record_file(files, "LIST.(X)");
  EXPECT_EQ(read_record_text(files, g), "a");
  EXPECT_EQ(read_record_text(files, g), "");
  EXPECT_EQ(read_record_text(files, g), "c");
  // The position is at the end of the bytes, but the last read got all it asked for; only a read
  // that falls short sets the end.
  EXPECT_FALSE(at_end(files, g));
}

TEST_F(Records, TextTooLongForTheRecordIsNotWritten) {
  const FileId f = open_record_file(files, "list.(x)");
  // With its two length bytes this text fills the 128-byte record exactly; one letter more does
  // not fit.
  write_record_text(files, f, std::string(126, 'x'));
  EXPECT_EQ(error_of([&] { write_record_text(files, f, std::string(127, 'y')); }),
            err::bad_record_length);
  write_record_text(files, f, "next");  // the failed text did not take record 2
  close(files, f);
  EXPECT_EQ(dir.read("list.(x)"), record(std::string(126, 'x')) + record("next"));
}

TEST_F(Records, ExistingFileIsNeverShortened) {
  dir.write("data.dat", std::string(1000, 'z'));
  const FileId f = open_record_file(files, "data.dat");
  write_record_text(files, f, "ab");
  close(files, f);
  // The write replaces only its own 2 + 2 bytes, so 996 of the 1000 stay, even those inside record
  // 1.
  EXPECT_EQ(dir.read("data.dat"), record("ab") + std::string(996, 'z'));
}

TEST_F(Records, ReadingAtOrPastTheEndGivesEmptyTextAndAdvances) {
  dir.write("list.(x)", record("a"));
  const FileId f = open_record_file(files, "list.(x)");
  EXPECT_EQ(read_record_text(files, f), "a");
  EXPECT_FALSE(at_end(files, f));  // every byte asked for was there
  EXPECT_EQ(read_record_text(files, f), "");
  EXPECT_TRUE(at_end(files, f));
  EXPECT_EQ(read_record_text(files, f), "");
  // The three reads took records 1 to 3 although only the first exists, so this text lands at byte
  // 3 * 128 = 384.
  write_record_text(files, f, "x");  // record 4
  EXPECT_FALSE(at_end(files, f));
  close(files, f);
  EXPECT_EQ(dir.read("list.(x)").substr(384), record("x"));
}

TEST_F(Records, TextCutByTheEndReadsItsStoredLengthWithZeros) {
  // The stored length says 5 but only two text bytes follow; the missing three read as zeros, so
  // the text keeps its stored length.
  dir.write("list.(x)", std::string("\005\000ab", 4));
  const FileId f = open_record_file(files, "list.(x)");
  EXPECT_EQ(read_record_text(files, f), std::string("ab\0\0\0", 5));
  EXPECT_TRUE(at_end(files, f));
}

TEST_F(Records, StoredLengthTooLargeForTheRecordFailsWithoutMoving) {
  // In records of 10 bytes, record 1 claims 9 letters where 8 fit. Record 2, at byte 10, holds "z"
  // and shows below that the position goes on properly after the write.
  dir.write("list.(x)", std::string("\011\00012345678\001\000z", 13));
  const FileId f = open_record_file(files, "list.(x)", 10);
  EXPECT_EQ(error_of([&] { read_record_text(files, f); }), err::bad_record_length);
  EXPECT_EQ(error_of([&] { read_record_text(files, f); }), err::bad_record_length);
  write_record_text(files, f, "ok");  // still record 1
  EXPECT_EQ(read_record_text(files, f), "z");
  close(files, f);
  EXPECT_EQ(dir.read("list.(x)").substr(0, 4), record("ok"));
}

TEST_F(Records, RecordLengthOfTheOpeningPlacesTheRecords) {
  const FileId f = open_record_file(files, "ten.dat", 10);
  write_record_text(files, f, "12345678");
  EXPECT_EQ(error_of([&] { write_record_text(files, f, "123456789"); }), err::bad_record_length);
  write_record_text(files, f, "b");
  seek_record(files, f, 1);
  EXPECT_EQ(read_record_text(files, f), "12345678");
  close(files, f);
  // The full first record is 2 + 8 = 10 bytes, so the second follows with no gap; the refused text
  // took no record.
  EXPECT_EQ(dir.read("ten.dat"), record("12345678") + record("b"));
  // Record 1 reads the same whatever the record length.
  const FileId g = open_record_file(files, "ten.dat");
  EXPECT_EQ(read_record_text(files, g), "12345678");
}

// Records and bytes are both counted from 1, so 0 is refused just as a negative number is.
TEST_F(Records, PositionsBelowOneFail) {
  const FileId r = open_record_file(files, "r.dat");
  const FileId b = open_binary(files, "b.dat");
  EXPECT_EQ(error_of([&] { seek_record(files, r, 0); }), err::bad_record_number);
  EXPECT_EQ(error_of([&] { seek_record(files, r, -1); }), err::bad_record_number);
  EXPECT_EQ(error_of([&] { seek_byte(files, b, 0); }), err::bad_record_number);
  EXPECT_EQ(error_of([&] { seek_byte(files, b, -5); }), err::bad_record_number);
}

TEST_F(Records, OpenedAgainStartsAtRecordOne) {
  const FileId f = open_record_file(files, "list.(x)");
  write_record_text(files, f, "first");
  // Each opening has its own position: g starts at record 1 although f already stands at record 2.
  // It also sees f's text before f is closed.
  const FileId g = open_record_file(files, "list.(x)");  // open twice is allowed
  EXPECT_EQ(read_record_text(files, g), "first");
  close_all(files);
  const FileId h = open_record_file(files, "list.(x)");
  // "again" is as long as "first", so it covers the old text whole; a shorter one would leave old
  // bytes behind it, since writing never shortens the file.
  write_record_text(files, h, "again");
  close(files, h);
  EXPECT_EQ(dir.read("list.(x)"), record("again"));
}

// The records of a small file come from one read: what any opening of the
// file writes is read after, here and past that first read's reach.
TEST_F(Records, ReadsWhatWasWrittenSinceInAnyOpening) {
  const FileId writer = open_record_file(files, "list.(x)");
  const FileId reader = open_record_file(files, "list.(x)");
  for (int n = 1; n <= 40; ++n) write_record_text(files, writer, "record " + std::to_string(n));
  for (int n = 1; n <= 40; ++n) {
    EXPECT_EQ(read_record_text(files, reader), "record " + std::to_string(n));
  }
  EXPECT_EQ(read_record_text(files, reader), "");
  EXPECT_TRUE(at_end(files, reader));
  // Record 32 ends at byte 32 * 128 = 4096 and record 33 begins there. The new texts are shorter
  // than the old, and the stored length keeps the old tail from being read.
  for (const long n : {2L, 32L, 33L}) {
    seek_record(files, writer, n);
    write_record_text(files, writer, "again " + std::to_string(n));
    seek_record(files, reader, n);
    EXPECT_EQ(read_record_text(files, reader), "again " + std::to_string(n));
  }
  close_all(files);
}

// A write refused half way is taken back to the length the file had, also
// when another opening made it that long.
TEST_F(Records, RefusedWriteIsTakenBackToWhatAnyOpeningWrote) {
  const FileId first = open_record_file(files, "list.(x)");
  const FileId second = open_record_file(files, "list.(x)");
  write_record_text(files, second, "one");
  write_record_text(files, second, "two");
  // Grants one byte to any write, so the next one starts and cannot finish.
  files.room = [](const std::string&, long, long) { return 1L; };
  // Record 4 begins at byte 384, past the 133 bytes that the second opening made. Going back to a
  // length noted when the first was opened, 0, would lose both texts.
  seek_record(files, first, 4);
  EXPECT_EQ(error_of([&] { write_record_text(files, first, "lost"); }), err::disk_full);
  files.room = nullptr;
  close_all(files);
  EXPECT_EQ(dir.read("list.(x)"), record("one") + std::string(123, '\0') + record("two"));
}

TEST_F(Records, RefusedWriteLeavesTheFileAndTheRecordAsTheyWere) {
  // The second write is the text "two". Since a refused write does not move the record on, "three"
  // takes record 2, at byte 5 + 123 = 128.
  files.fault = testing::fail_nth(FileOp::write, 2, err::disk_full);
  const FileId f = open_record_file(files, "list.(x)");
  write_record_text(files, f, "one");
  EXPECT_EQ(error_of([&] { write_record_text(files, f, "two"); }), err::disk_full);
  write_record_text(files, f, "three");
  close(files, f);
  EXPECT_EQ(dir.read("list.(x)"), record("one") + std::string(123, '\0') + record("three"));
}

TEST_F(Records, RealDiskFullOnAWrite) {
  const testing::SmallDisk disk(dir.file("disk"), "4k");
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (" << disk.why() << ")";
  // A fatal failure inside a helper only leaves the helper; this wrapper stops the test too, so it
  // never goes on with a disk that is not full.
  ASSERT_NO_FATAL_FAILURE(disk.fill_leaving(0));
  const FileId f = open_record_file(files, "disk/full.dat");
  EXPECT_EQ(error_of([&] { write_record_text(files, f, "x"); }), err::disk_full);
}

TEST_F(Records, BlockPastTheEndIsFilledWithZeros) {
  dir.write("log", std::string(10, '-') + std::string(50, 'L'));
  const FileId f = open_binary(files, "LOG");
  EXPECT_EQ(byte_position(files, f), 0);
  EXPECT_EQ(file_length(files, f), 60);
  // seek_byte counts from 1 and byte_position from 0, so seeking to 11 gives position 10, the
  // first 'L'.
  seek_byte(files, f, 11);
  EXPECT_EQ(byte_position(files, f), 10);
  // Only 50 bytes are left for the 90 asked. The rest of the block is zeros, and the position
  // moves by the bytes really read, to 60.
  EXPECT_EQ(read_block(files, f, 90), std::string(50, 'L') + std::string(40, '\0'));
  EXPECT_EQ(byte_position(files, f), 60);
  EXPECT_TRUE(at_end(files, f));
  EXPECT_EQ(read_block(files, f, 5), std::string(5, '\0'));
  EXPECT_EQ(byte_position(files, f), 60);
  seek_byte(files, f, 1);
  EXPECT_FALSE(at_end(files, f));
  EXPECT_EQ(read_block(files, f, 10), std::string(10, '-'));
  EXPECT_FALSE(at_end(files, f));
  EXPECT_EQ(read_block(files, f, 0), "");
  EXPECT_EQ(error_of([&] { read_block(files, f, -1); }), err::illegal_function_call);
  // The length taken as a byte number is the last byte, not the end: seeking to 60 gives position
  // 59, so one 'L' is left to read.
  seek_byte(files, f, file_length(files, f));
  EXPECT_EQ(byte_position(files, f), file_length(files, f) - 1);
  EXPECT_EQ(read_block(files, f, 2), std::string("L\0", 2));
  // A seek past the end is kept as it is, and a read there gives zeros without moving or
  // lengthening the file.
  seek_byte(files, f, 5000);
  EXPECT_EQ(read_block(files, f, 4), std::string(4, '\0'));
  EXPECT_EQ(byte_position(files, f), 4999);
  close(files, f);
  EXPECT_EQ(dir.read("log"), std::string(10, '-') + std::string(50, 'L'));
}

TEST_F(Records, MissingFileIsCreatedEmpty) {
  close(files, open_binary(files, "new.log"));
  close(files, open_record_file(files, "New.Dat"));
  EXPECT_TRUE(dir.exists("new.log"));
  EXPECT_TRUE(dir.exists("New.Dat"));
  EXPECT_EQ(dir.read("New.Dat"), "");
  // The backslash separates directories here, so the missing directory is reported and no file
  // with a backslash in its name is made.
  EXPECT_EQ(error_of([&] { open_binary(files, "nodir\\new.log"); }), err::path_not_found);
  EXPECT_EQ(error_of([&] { open_record_file(files, ""); }), err::bad_file_name_or_number);
  EXPECT_EQ(error_of([&] { open_record_file(files, "a?.dat"); }), err::bad_file_name);
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  EXPECT_EQ(error_of([&] { open_binary(files, "sub"); }), err::path_file_access_error);
  EXPECT_EQ(error_of([&] { open_record_file(files, "SUB"); }), err::path_file_access_error);
}

// Reading a file must not change its bytes or its times.
struct Untouched {
  struct stat before {};
  std::string path, bytes;
  explicit Untouched(const std::string& p) : path(p) {
    // The old times are set before the snapshot because setting them changes st_ctim itself. With
    // the modification time far in the past, any later write shows.
    const timespec long_ago[2] = {{1000000, 0}, {1000000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), long_ago, 0);
    ::stat(path.c_str(), &before);
  }
  void check() const {
    struct stat after {};
    ::stat(path.c_str(), &after);
    // The access time is not compared, since reading may rightly move it.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(after.st_size, before.st_size);
  }
};

TEST_F(Records, ReadingChangesNothing) {
  dir.write("lastus.bbs", record("Name") + std::string(200, 'n'));
  const Untouched file(dir.file("lastus.bbs"));
  const FileId b = open_binary(files, "LASTUS.BBS");
  read_block(files, b, 93);
  file_length(files, b);
  const FileId r = open_record_file(files, "lastus.bbs");
  read_record_text(files, r);
  // Closed before the check, so that anything written at closing would show too.
  close_all(files);
  file.check();
}

// A file that may only be read opens read-only, and writing it is refused.
// Root may write any file, so the check runs as an unprivileged user.
TEST_F(Records, ReadOnlyFileOpensReadOnly) {
  const std::string contents = record("Max Log") + std::string(200, 'm');
  dir.write("max.log", contents);
  ASSERT_EQ(::chmod(dir.file("max.log").c_str(), 0444), 0);
  // Others may now create files in the directory, so a refusal for max.log comes from the file's
  // own mode.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  // Taken after the chmod calls, since changing the mode moves st_ctim.
  const Untouched file(dir.file("max.log"));
  // Failures come back as text, empty when all went well, and are checked outside. The table
  // declared inside hides the fixture's.
  const testing::UnprivilegedResult result = testing::run_unprivileged([] {
    FileTable files;
    const FileId r = open_record_file(files, "MAX.LOG");
    if (read_record_text(files, r) != "Max Log") return "the record did not read";
    if (error_of([&] { write_record_text(files, r, "x"); }) != err::path_file_access_error) {
      return "a write to a read-only file was not refused with 75";
    }
    const FileId b = open_binary(files, "max.log");
    if (read_block(files, b, 3) != record("Max Log").substr(0, 3)) return "the block did not read";
    if (error_of([&] { open_text_output(files, "other.log"); }) != 0) return "no output beside it";
    // Must come before the next opening: while max.log is open in the program, text output to it
    // fails as already open and not for its permissions.
    close_all(files);
    if (error_of([&] { open_text_output(files, "max.log"); }) != err::path_file_access_error) {
      return "text output of a read-only file was not refused with 75";
    }
    return "";
  });
  if (!result.ran) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_EQ(result.failure, "");
  EXPECT_EQ(dir.read("max.log"), contents);
  file.check();
}

}  // namespace
}  // namespace kestrin
