/*
 * Checks the open files of a FileTable: which transfers fit which kind of file, when buffered text
 * reaches the disk, and what is left behind when an operation fails. The tests open a file, get a
 * FileId and pass it with the table to every later call until the file is closed. Two seams of the
 * table, fault and room, let a test refuse an operation or limit how much of a write lands. Other
 * tests use real obstacles instead: a limit on descriptors, FIFOs, sockets, links and names that
 * are too long.
 */
#include "files/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "files/file_services.h"
#include "files/record_access.h"
#include "files/text_input.h"
#include "files/text_output.h"
#include "support/deadline.h"
#include "support/error_of.h"
#include "support/file_faults.h"
#include "support/test_run.h"
#include "support/unprivileged.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::error_of;

struct Files : ::testing::Test {
  Files() { dir.write("kestrin.cfg", "-MCmecca\r\n"); }
  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  FileTable files;
};

// A transfer under its name, wrapped so that the tests can run all of them on one FileId in a
// loop.
struct Transfer {
  const char* name;
  std::function<void(FileTable&, FileId)> run;
};

// The order is shared with the lists of errors in the next test: a transfer added here needs a
// number at the same place in each of those lists.
const Transfer transfers[] = {
    {"read_line", [](FileTable& t, FileId f) { read_line(t, f); }},
    {"write_line", [](FileTable& t, FileId f) { write_line(t, f, "x"); }},
    {"at_end", [](FileTable& t, FileId f) { at_end(t, f); }},
    {"write_record_text", [](FileTable& t, FileId f) { write_record_text(t, f, "x"); }},
    {"read_record_text", [](FileTable& t, FileId f) { read_record_text(t, f); }},
    {"seek_record", [](FileTable& t, FileId f) { seek_record(t, f, 1); }},
    {"read_block", [](FileTable& t, FileId f) { read_block(t, f, 1); }},
    {"seek_byte", [](FileTable& t, FileId f) { seek_byte(t, f, 1); }},
    {"byte_position", [](FileTable& t, FileId f) { byte_position(t, f); }},
    {"file_length", [](FileTable& t, FileId f) { file_length(t, f); }},
};

// The error of each transfer above on a file of one kind; 0 where it fits.
struct KindCase {
  const char* kind;
  std::function<FileId(FileTable&)> open;
  std::vector<int> errors;
};

// Not all refusals are 54: reading a line from a text output gives 62, as at the end of a file.
// Asking for the end or the length also depends on the kind; a record file allows both.
TEST_F(Files, TransferThatDoesNotFitTheKindFailsWith54) {
  const KindCase cases[] = {
      {"text input",
       [](FileTable& t) { return open_text_input(t, "kestrin.cfg"); },
       {0, 54, 0, 54, 54, 54, 54, 54, 54, 54}},
      {"text output",
       [](FileTable& t) { return open_text_output(t, "out.txt"); },
       {62, 0, 54, 54, 54, 54, 54, 54, 54, 54}},
      {"record file",
       [](FileTable& t) { return open_record_file(t, "rec.dat"); },
       {54, 54, 0, 0, 0, 0, 54, 54, 54, 0}},
      {"binary access",
       [](FileTable& t) { return open_binary(t, "bin.dat"); },
       {54, 54, 0, 54, 54, 54, 0, 0, 0, 0}},
  };
  for (const KindCase& c : cases) {
    for (std::size_t i = 0; i < std::size(transfers); ++i) {
      // Each transfer gets a new opening, so no position or buffer carries over. The contents of
      // rec.dat do: the record written by one transfer is there for the one that reads next.
      const FileId f = c.open(files);
      EXPECT_EQ(error_of([&] { transfers[i].run(files, f); }), c.errors[i])
          << transfers[i].name << " on " << c.kind;
      close(files, f);
    }
  }
}

TEST_F(Files, TransferOnAFileThatIsNotOpenFailsWith52) {
  const FileId closed = open_binary(files, "bin.dat");
  close(files, closed);
  // The ids cover no file, zero, one that was valid until its close, and one that was not given
  // out.
  for (const FileId f : {no_file, 0, closed, 99}) {
    for (const Transfer& t : transfers) {
      EXPECT_EQ(error_of([&] { t.run(files, f); }), err::bad_file_name_or_number) << t.name;
    }
    EXPECT_FALSE(is_open(files, f));
    // Closing is the exception to error 52: an id that is not open is ignored, so closing twice
    // does no harm.
    EXPECT_EQ(error_of([&] { close(files, f); }), 0);
  }
  EXPECT_EQ(error_of([&] { close_all(files); }), 0);
}

TEST_F(Files, CloseAllClosesEveryKindAndWritesPendingLines) {
  const FileId a = open_text_input(files, "kestrin.cfg");
  const FileId b = open_text_output(files, "out.txt");
  const FileId c = open_record_file(files, "rec.dat");
  const FileId d = open_binary(files, "bin.dat");
  // The line is still in the buffer here, so finding it on disk afterwards shows that close_all
  // writes before it closes.
  write_line(files, b, "pending");
  close_all(files);
  for (const FileId f : {a, b, c, d}) EXPECT_FALSE(is_open(files, f));
  EXPECT_EQ(dir.read("out.txt"), "pending\r\n");
}

// A refused close still gives the file up; close_all closes all others
// and then reports the refusal, so that lost lines are never silent.
TEST_F(Files, RefusedCloseIsReportedAfterEveryFileIsClosed) {
  // The fault is bound to one path, so second.txt closes normally and shows that close_all went on
  // after the refusal.
  files.fault = testing::fail_on_file(FileOp::close, "first.txt", err::disk_full);
  const FileId first = open_text_output(files, "first.txt");
  const FileId second = open_text_output(files, "second.txt");
  write_line(files, first, "one");
  write_line(files, second, "two");
  EXPECT_EQ(error_of([&] { close_all(files); }), err::disk_full);
  EXPECT_FALSE(is_open(files, first));
  EXPECT_FALSE(is_open(files, second));
  EXPECT_EQ(dir.read("second.txt"), "two\r\n");
  // The refused file was given up too; otherwise this call would meet the same fault again.
  EXPECT_EQ(error_of([&] { close_all(files); }), 0);

  const FileId again = open_text_output(files, "first.txt");
  EXPECT_EQ(error_of([&] { close(files, again); }), err::disk_full);
  EXPECT_FALSE(is_open(files, again));
}

TEST_F(Files, SeamIsAskedWithTheOperationAndThePosixPath) {
  ASSERT_EQ(::mkdir(dir.file("bbs").c_str(), 0755), 0);
  dir.write("bbs/max.log", "log");
  std::vector<std::pair<FileOp, std::string>> asked;
  // Returning 0 allows the operation, so the seam only records what it is asked and everything
  // below really happens.
  files.fault = [&](FileOp op, const std::string& path) {
    asked.emplace_back(op, path);
    return 0;
  };
  const FileId out = open_text_output(files, "BBS\\OUT.TXT");
  write_line(files, out, "x");
  close(files, out);
  const FileId log = open_binary(files, "C:BBS\\MAX.LOG");
  read_block(files, log, 3);
  file_length(files, log);
  seek_byte(files, log, 1);  // positions touch no file
  byte_position(files, log);
  close(files, log);
  const FileId in = open_text_input(files, "KESTRIN.CFG");
  // at_end has to read in order to answer, and read_line then uses what was read. That is why the
  // list below has one read of kestrin.cfg for the two calls.
  at_end(files, in);
  read_line(files, in);
  close(files, in);
  const FileId rec = open_record_file(files, "rec.dat");
  write_record_text(files, rec, "r");
  seek_record(files, rec, 1);
  read_record_text(files, rec);
  close(files, rec);
  rename_file(files, "bbs\\OUT.TXT", "bbs\\new.txt");
  replace_file(files, "bbs\\new.txt", "bbs\\max.log");
  delete_files(files, "BBS\\*.LOG");
  // The directory does not exist, so there is no resolved path and the seam is asked with the name
  // as written.
  error_of([&] { open_text_input(files, "NODIR\\X.TXT"); });
  // Replacing syncs the new file before the rename and the directory after it: the contents are on
  // disk before the name points to them, and then the rename itself is. A plain rename asks for no
  // sync. Deleting by wildcard asks once with the pattern, its directory already resolved.
  const std::vector<std::pair<FileOp, std::string>> expected = {
      {FileOp::open, "bbs/OUT.TXT"},   {FileOp::write, "bbs/OUT.TXT"},
      {FileOp::close, "bbs/OUT.TXT"},  {FileOp::open, "bbs/max.log"},
      {FileOp::read, "bbs/max.log"},   {FileOp::length, "bbs/max.log"},
      {FileOp::close, "bbs/max.log"},  {FileOp::open, "kestrin.cfg"},
      {FileOp::read, "kestrin.cfg"},   {FileOp::close, "kestrin.cfg"},
      {FileOp::open, "rec.dat"},       {FileOp::write, "rec.dat"},
      {FileOp::read, "rec.dat"},       {FileOp::close, "rec.dat"},
      {FileOp::rename, "bbs/OUT.TXT"}, {FileOp::sync, "bbs/new.txt"},
      {FileOp::rename, "bbs/new.txt"}, {FileOp::sync, "bbs/"},
      {FileOp::remove, "bbs/*.LOG"},   {FileOp::open, "NODIR\\X.TXT"},
  };
  EXPECT_EQ(asked, expected);
}

TEST_F(Files, RefusedOpeningLeavesNoFileAndChangesNothing) {
  dir.write("out.txt", "keep");
  // The first opening is refused. The old contents survive, so the seam must be asked before the
  // file is cut to zero length.
  files.fault = testing::fail_nth(FileOp::open, 1, err::permission_denied);
  EXPECT_EQ(error_of([&] { open_text_output(files, "out.txt"); }), err::permission_denied);
  EXPECT_EQ(dir.read("out.txt"), "keep");
  EXPECT_FALSE(is_open(files, 1));
  // A new fault starts its count again, so the next opening is refused and the one after it
  // succeeds.
  files.fault = testing::fail_nth(FileOp::open, 1, err::path_file_access_error);
  EXPECT_EQ(error_of([&] { open_record_file(files, "new.dat"); }), err::path_file_access_error);
  EXPECT_FALSE(dir.exists("new.dat"));
  EXPECT_EQ(open_binary(files, "new.dat"), 1);  // the refused opening took no id
}

TEST_F(Files, SeamCanEndTheProcessAtTheKthOperation) {
  // The block runs in a child process that ends at its third write with code 7. The directory is
  // shared, so the test can then read what the child left.
  EXPECT_EXIT(
      {
        files.fault = testing::exit_at(FileOp::write, 3, 7);
        const FileId f = open_record_file(files, "rec.dat");
        for (const char* t : {"one", "two", "three"}) write_record_text(files, f, t);
      },
      ::testing::ExitedWithCode(7), "");
  const std::string bytes = dir.read("rec.dat");
  // The first record fills its 128 bytes and the second takes only 5, two for the length and three
  // for the text. Both are on disk though nothing was closed, so record writes do not wait in a
  // buffer.
  EXPECT_EQ(bytes.size(), 128u + 5u);
  EXPECT_EQ(bytes.substr(128), std::string("\x03\x00two", 5));
}

// The disk takes all but the last byte of the second write it is asked
// about: what landed is taken back, earlier writes stay, and the room seam
// sees each write's file, offset and size.
TEST_F(Files, DiskThatFillsUpInTheMiddleOfAWriteGetsWhatLandedBack) {
  struct Asked {
    std::string path;
    long offset, size;
    // The comparison is needed to compare the whole vectors at the end of the test.
    bool operator==(const Asked&) const = default;
  };
  std::vector<Asked> asked;
  files.room = [&](const std::string& path, long offset, long size) {
    asked.push_back({path, offset, size});
    // Questions with an even count get one byte less than they ask for: the second record, then
    // the last line of the text file.
    return asked.size() % 2 == 0 ? size - 1 : size;
  };

  const FileId rec = open_record_file(files, "rec.dat");
  write_record_text(files, rec, "one");
  EXPECT_EQ(error_of([&] { write_record_text(files, rec, "two"); }), err::disk_full);
  close(files, rec);
  // The refused write started at byte 128. The file is back at 5 bytes, so the gap before that
  // write is gone as well as its partial record.
  EXPECT_EQ(dir.read("rec.dat"), std::string("\x03\x00one", 5));

  const FileId out = open_text_output(files, "out.txt");
  const std::string line(30000, 'x');
  // Each line takes 30002 bytes with its CR and LF, so the three make the 90006 bytes that go out
  // in one write.
  for (int i = 0; i < 3; ++i) write_line(files, out, line);  // fills the buffer
  write_line(files, out, "last");
  // The last line is still buffered, so the full disk is noticed only here, when 5 of its 6 bytes
  // fit.
  EXPECT_EQ(error_of([&] { close(files, out); }), err::disk_full);
  const std::string left = dir.read("out.txt");
  EXPECT_EQ(left.size(), 90006u);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both long texts.
  EXPECT_TRUE(left == testing::crlf_lines({line, line, line}));

  const std::vector<Asked> expected = {
      {"rec.dat", 0, 5}, {"rec.dat", 128, 5}, {"out.txt", 0, 90006}, {"out.txt", 90006, 6}};
  EXPECT_EQ(asked, expected);
}

TEST_F(Files, NoHandleLeftFailsWith67) {
  const testing::UnprivilegedResult result = testing::run_unprivileged([] {
    // Up to 32 openings against 16 descriptors must run out, however many the process already
    // holds. The loop stops at the first error, which then has to be 67.
    const rlimit few{16, 16};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return "no limit";
    FileTable files;
    int error = 0;
    for (int i = 0; i < 32 && error == 0; ++i) {
      error = error_of([&] { open_text_input(files, "/etc/passwd"); });
    }
    return error == err::too_many_files ? "" : "the files did not run out with 67";
  });
  if (!result.ran) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_EQ(result.failure, "");
}

// A FIFO, a device or a socket where a file is read: refused at once with
// its cause, never waited on. Text output may go to a character device,
// but never through a link (the device here is reached through one).
TEST_F(Files, EntriesThatAreNoRegularFileAreRefusedAtOnce) {
  // Opening a FIFO for reading normally waits until a writer appears, which is why the openings
  // below run under a deadline.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.file("zero").c_str()), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir.file("sock");
  // The path field of a socket address is short. The strict comparison leaves room for the closing
  // zero, which copy does not write but the zeroed structure supplies.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  // Binding is enough to create the socket's entry in the directory; nothing has to listen on it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const std::pair<const char*, std::function<FileId(FileTable&, const Text&)>> openings[] = {
      {"text input", [](FileTable& t, const Text& n) { return open_text_input(t, n); }},
      {"record file", [](FileTable& t, const Text& n) { return open_record_file(t, n); }},
      {"binary access", [](FileTable& t, const Text& n) { return open_binary(t, n); }},
      {"text output", [](FileTable& t, const Text& n) { return open_text_output(t, n); }},
  };
  // The name as written, the entry as found, what it is.
  const struct {
    const char *name, *found, *what;
  } entries[] = {{"FIFO", "fifo", "a FIFO"},
                 {"ZERO", "zero", "a character device"},
                 {"sock", "sock", "a socket"}};
  const testing::DeadlineResult result = testing::run_with_deadline(10, [&] {
    std::string wrong;
    for (const auto& [kind, open] : openings) {
      for (const auto& [name, found, what] : entries) {
        // Text output refuses the link before it matters what lies behind it. The other kinds
        // follow the link and report the character device.
        const bool through_link = std::string(kind) == "text output" && std::string(name) == "ZERO";
        try {
          open(files, name);
          // Mismatches are collected as text and returned, so one run reports every wrong
          // combination of kind and entry.
          wrong += std::string(kind) + " of " + name + " opened\n";
        } catch (const RunError& e) {
          const std::string cause =
              through_link ? "open zero for writing: it is a symbolic link, which the program "
                             "does not write through"
                           : std::string("open ") + found + ": is " + what + ", not a regular file";
          // For the link only the cause is compared; the other refusals must also carry the number
          // for an unavailable device.
          if (through_link && e.cause == cause) continue;
          if (e.number != err::device_unavailable || e.cause != cause) {
            wrong += std::string(kind) + " of " + name + ": " + std::to_string(e.number) + " " +
                     e.cause + "\n";
          }
        }
        // Closes whatever a wrongly successful opening left, so that it cannot affect the next
        // combination.
        close_all(files);
      }
    }
    return wrong;
  });
  ::close(sock);
  ASSERT_TRUE(result.ended) << "an opening waited on the FIFO";
  EXPECT_EQ(result.report, "");
  // Named directly and not through a link, a character device is accepted for text output.
  close(files, open_text_output(files, "/dev/null"));
  EXPECT_EQ(error_message(err::device_unavailable), "Device unavailable");
}

// Whatever a leftover of the name is, the file is made new and nothing is
// written through it.
TEST_F(Files, CreatingAfreshRemovesTheLeftoverAndNeverWritesThroughIt) {
  const std::pair<const char*, std::function<FileId(FileTable&, const Text&)>> creations[] = {
      {"text output", [](FileTable& t, const Text& n) { return create_text_output(t, n); }},
      {"record file", [](FileTable& t, const Text& n) { return create_record_file(t, n); }},
  };
  // Each entry prepares what new.txt is before the creation. A failed ASSERT in such a function
  // leaves only that function, not the whole test.
  const std::pair<const char*, std::function<void(const testing::ScratchDir&)>> leftovers[] = {
      {"none", [](const testing::ScratchDir&) {}},
      {"a file of the day before",
       [](const testing::ScratchDir& d) { d.write("new.txt", "old records"); }},
      {"a hard link to another file",
       [](const testing::ScratchDir& d) {
         ASSERT_EQ(::link(d.file("precious").c_str(), d.file("new.txt").c_str()), 0);
       }},
      {"a link to another file",
       [](const testing::ScratchDir& d) {
         ASSERT_EQ(::symlink("precious", d.file("new.txt").c_str()), 0);
       }},
      {"a link to nowhere",
       [](const testing::ScratchDir& d) {
         ASSERT_EQ(::symlink("nowhere", d.file("new.txt").c_str()), 0);
       }},
      {"a FIFO",
       [](const testing::ScratchDir& d) {
         ASSERT_EQ(::mkfifo(d.file("new.txt").c_str(), 0666), 0);
       }},
  };
  for (const auto& [kind, create] : creations) {
    for (const auto& [leftover, make] : leftovers) {
      SCOPED_TRACE(std::string(kind) + " over " + leftover);
      // Every combination gets its own directory, so the result of one creation is not the
      // leftover of the next.
      testing::ScratchDir d;
      testing::CurrentDir here(d.path());
      d.write("precious", "keep me");
      make(d);
      // Without a leftover the small letters are used, because a new name is kept as written and
      // lstat below looks for new.txt.
      FileTable table;
      // A leftover is found in any letter case.
      const FileId f = create(table, std::string(leftover) == "none" ? "new.txt" : "NEW.TXT");
      close(table, f);
      // A hard link shares its contents with precious, and a symbolic link leads to it, so cutting
      // the leftover to zero length instead of removing it would empty this file.
      EXPECT_EQ(d.read("precious"), "keep me");
      // Opening for writing through the dangling link would have created this file.
      EXPECT_FALSE(d.exists("nowhere"));
      struct stat st {};
      // lstat looks at the entry itself, so a link left in place would not pass for the regular
      // file it leads to.
      ASSERT_EQ(::lstat(d.file("new.txt").c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      // One link means that the new file no longer shares its inode with precious.
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_EQ(st.st_size, 0);
    }
  }
}

TEST_F(Files, CreatingAfreshKeepsADirectoryAndAFileOpenInTheProgram) {
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  // A directory is not removed to make way for the file, whichever case its name is given in.
  EXPECT_EQ(error_of([&] { create_text_output(files, "sub"); }), err::path_file_access_error);
  EXPECT_EQ(error_of([&] { create_record_file(files, "SUB"); }), err::path_file_access_error);
  const FileId in = open_text_input(files, "kestrin.cfg");
  EXPECT_EQ(error_of([&] { create_text_output(files, "kestrin.cfg"); }), err::file_already_open);
  EXPECT_EQ(error_of([&] { create_record_file(files, "kestrin.cfg"); }), err::file_already_open);
  // The line can still be read through the id opened before, so the refused creations left the
  // open file and its contents alone.
  EXPECT_EQ(read_line(files, in), "-MCmecca");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
}

TEST_F(Files, PathTooLongFailsWith64) {
  std::string deep;
  // Twenty parts of 251 bytes make 5020, over the Linux limit of 4096 for a path, though each part
  // is short enough by itself. The other name is one part of 300 bytes, over the usual 255.
  for (int i = 0; i < 20; ++i) deep += std::string(250, 'd') + "\\";
  for (const std::string& name : {deep + "x", std::string(300, 'n')}) {
    EXPECT_EQ(error_of([&] { open_text_output(files, name); }), err::bad_file_name);
    EXPECT_EQ(error_of([&] { open_binary(files, name); }), err::bad_file_name);
  }
}

}  // namespace
}  // namespace kestrin
