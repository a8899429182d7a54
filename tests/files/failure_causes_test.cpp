// What a failure of the file layer tells the sysop besides its number: the
// operation, the file as found on disk (not as the configuration wrote it)
// and the system's reason, or what the file layer's own check found.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "files/file_services.h"
#include "files/record_access.h"
#include "files/text_input.h"
#include "files/text_output.h"
#include "support/test_run.h"
#include "support/unprivileged.h"
#include "text/error.h"

namespace kestrin {
namespace {

// A current directory holding Board/Day.scr (two lines), an empty file, a
// record file and a directory.
struct Causes : ::testing::Test {
  // The members below are built before this body runs, so the scratch directory exists and is
  // already the current one when the files are written.
  Causes() {
    ::mkdir(dir.file("Board").c_str(), 0755);
    ::mkdir(dir.file("adir").c_str(), 0755);
    dir.write("Board/Day.scr", "TOP\r\n2\r\n");
    dir.write("empty.txt", "");
    dir.write("a.txt", "a");
    dir.write("b.txt", "b");
  }

  // Runs the operation and returns the RunError it throws for the caller to compare. If nothing is
  // thrown the test is marked as failed but goes on, with number 0 and an empty cause as the
  // result. An exception of another type passes through.
  RunError failure_of(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const RunError& e) {
      return e;
    }
    ADD_FAILURE() << "the operation did not fail";
    return {0, {}};
  }

  // The order of these members matters: cwd is built from dir.path(), so dir must be declared
  // before it, and dir is then destroyed after it.
  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  FileTable files;
};

// One row of the table below: the operation must throw a RunError with exactly this number and
// cause, while the label is used only to report a mismatch.
struct CauseCase {
  const char* what;
  std::function<void(FileTable&)> operation;
  int number;
  const char* cause;
};

TEST_F(Causes, EachFailureNamesItsOperationTheFileOnDiskAndTheReason) {
  // A directory appears in the case found on disk and a missing last part as written, hence
  // Board/NIGHT.SCR. The c: name loses its drive but keeps its leading separator, so that row
  // relies on the host having no /Board. The text of 127 bytes needs 129 with the two bytes that
  // hold its length, one more than a record has.
  const CauseCase cases[] = {
      {"missing file", [](FileTable& f) { open_text_input(f, "BOARD\\NIGHT.SCR"); }, 53,
       "open Board/NIGHT.SCR: No such file or directory"},
      {"missing directory", [](FileTable& f) { open_binary(f, "c:\\Board\\LOGS\\max.log"); },
       76, "open /Board/LOGS/max.log: the directory /Board does not exist"},
      {"directory below the current one missing",
       [](FileTable& f) { open_text_input(f, "BOARD\\LOGS\\max.log"); }, 76,
       "open Board/LOGS/max.log: the directory Board/LOGS does not exist"},
      {"file where a directory should be",
       [](FileTable& f) { open_text_input(f, "a.txt\\x"); }, 76,
       "open a.txt/x: a.txt is not a directory"},
      {"empty name", [](FileTable& f) { open_text_input(f, ""); }, 52,
       "open: the file name is empty"},
      {"wildcard", [](FileTable& f) { open_record_file(f, "day*.scr"); }, 64,
       "open day*.scr: \"*\" and \"?\" cannot name one file"},
      {"name of a directory", [](FileTable& f) { open_text_input(f, "ADIR"); }, 75,
       "open adir: Is a directory"},
      {"past the last line",
       [](FileTable& f) {
         const FileId screen = open_text_input(f, "board\\day.scr");
         // The file has two lines, so two reads succeed and the third one throws.
         for (int i = 0; i < 3; ++i) read_line(f, screen);
       },
       62, "read line 3 of Board/Day.scr: the file ends after line 2"},
      {"empty file", [](FileTable& f) { read_line(f, open_text_input(f, "EMPTY.TXT")); }, 62,
       "read line 1 of empty.txt: the file is empty"},
      {"text too long for its record",
       [](FileTable& f) { write_record_text(f, open_record_file(f, "scr.(x)"), Text(127, 's')); },
       59, "write record 1 of scr.(x): a text of 127 bytes does not fit a record of 128 bytes"},
      {"record 0",
       [](FileTable& f) { seek_record(f, open_record_file(f, "scr.(x)"), 0); }, 63,
       "go to record 0 of scr.(x): records count from 1"},
      {"nothing to delete", [](FileTable& f) { delete_files(f, "BOARD\\gone.txt"); }, 53,
       "delete Board/gone.txt: No such file or directory"},
      {"no match to delete", [](FileTable& f) { delete_files(f, "*.zzz"); }, 53,
       "delete *.zzz: no file matches"},
      {"rename onto a file", [](FileTable& f) { rename_file(f, "A.TXT", "B.TXT"); }, 58,
       "rename a.txt to b.txt: File exists"},
      {"rename of a missing file", [](FileTable& f) { replace_file(f, "c.txt", "b.txt"); }, 53,
       "rename c.txt to b.txt: No such file or directory"},
  };
  for (const CauseCase& c : cases) {
    // Several cases leave a file open, such as scr.(x), so each case gets its own table and finds
    // nothing there from the case before.
    FileTable table;
    const RunError e = failure_of([&] { c.operation(table); });
    EXPECT_EQ(e.number, c.number) << c.what;
    EXPECT_EQ(e.cause, c.cause) << c.what;
  }
}

TEST_F(Causes, ARefusalOfTheSeamReadsAsTheSystemsWouldWithTheNumbersMessage) {
  files.fault = [](FileOp op, const std::string&) {
    // A number refuses the operation and 0 lets it proceed. Opening is therefore allowed and the
    // failure comes from read_line, with the message of the number standing where the system's
    // reason would.
    return op == FileOp::read ? err::device_io_error : 0;
  };
  const FileId screen = open_text_input(files, "Board\\Day.scr");
  EXPECT_EQ(failure_of([&] { read_line(files, screen); }).cause,
            "read line 1 of Board/Day.scr: Device I/O error");
}

TEST_F(Causes, ADiskFullWhileTheLastLinesAreWrittenNamesTheWrite) {
  // The room seam answers how many bytes the disk takes. The line is 6 bytes with its CR and LF,
  // so 5 of them fit.
  files.room = [](const std::string&, long, long size) { return size - 1; };
  const FileId out = open_text_output(files, "callers2.mec");
  // This only fills the buffer. The write happens in close, which is therefore the call that must
  // throw.
  write_line(files, out, "line");
  const RunError e = failure_of([&] { close(files, out); });
  EXPECT_EQ(e.number, err::disk_full);
  EXPECT_EQ(e.cause, "write callers2.mec: No space left on device");
  EXPECT_EQ(shown_cause(e), "write callers2.mec: No space left on device (error 61)");
}

TEST_F(Causes, AFileThatMayOnlyBeReadNamesTheRefusalAtItsFirstWrite) {
  // Two zero bytes are a record with a text of length 0, which gives the read below a complete
  // record 1.
  dir.write("kestrin.dat", std::string("\x00\x00", 2));
  ASSERT_EQ(::chmod(dir.file("kestrin.dat").c_str(), 0444), 0);
  // The directory is open to everyone, so the refusal can come only from the mode of the file
  // itself.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  // Root would pass over the mode bits, so the check runs as another user. It returns an empty
  // string for success and otherwise what went wrong.
  const testing::UnprivilegedResult result = testing::run_unprivileged([] {
    FileTable files;
    const FileId data = open_record_file(files, "KESTRIN.DAT");
    // This read moves the position past record 1, which is why the refused write names record 2.
    read_record_text(files, data);  // reading is as ever
    try {
      write_record_text(files, data, "03-14-1994");
    } catch (const RunError& e) {
      const std::string want = "write record 2 of kestrin.dat: Permission denied";
      return e.number == 75 && e.cause == want ? std::string() : e.cause;
    }
    return std::string("the write did not fail");
  });
  if (!result.ran) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_EQ(result.failure, "");
}

// The number is added in both cases. With an empty cause, error 5 is shown by its own message
// instead.
TEST(ShownCause, TheNumberFollowsTheCauseAndItsMessageStandsInForNone) {
  EXPECT_EQ(shown_cause({53, "open day.scr: No such file or directory"}),
            "open day.scr: No such file or directory (error 53)");
  EXPECT_EQ(shown_cause({5, ""}), "Illegal function call (error 5)");
}

}  // namespace
}  // namespace kestrin
