#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "files/files.h"
#include "files/text_input.h"
#include "files/text_output.h"
#include "support/error_of.h"
#include "support/file_faults.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::error_of;

struct TextFiles : ::testing::Test {
  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
  FileTable files;

  // Every line up to the end, which must then refuse one more line.
  std::vector<std::string> lines_of(const std::string& bytes) {
    dir.write("in.txt", bytes);
    const FileId f = open_text_input(files, "in.txt");
    std::vector<std::string> lines;
    while (!at_end(files, f) && lines.size() < 100) lines.push_back(read_line(files, f));
    EXPECT_EQ(error_of([&] { read_line(files, f); }), err::input_past_end);
    EXPECT_TRUE(at_end(files, f));
    close(files, f);
    return lines;
  }

  // The first n lines copied with copy_lines into out.txt, which must then
  // be all of them.
  std::string copied_of(const std::string& bytes, size_t n) {
    dir.write("in.txt", bytes);
    const FileId in = open_text_input(files, "in.txt");
    const FileId out = open_text_output(files, "out.txt");
    copy_lines(files, in, out, static_cast<double>(n));
    EXPECT_TRUE(at_end(files, in));
    EXPECT_EQ(error_of([&] { copy_lines(files, in, out, 1); }), err::input_past_end);
    close_all(files);
    return dir.read("out.txt");
  }

  // How many lines count_lines passes over up to the end.
  double counted_of(const std::string& bytes) {
    dir.write("in.txt", bytes);
    const FileId f = open_text_input(files, "in.txt");
    const double lines = count_lines(files, f);
    EXPECT_EQ(error_of([&] { skip_line(files, f); }), err::input_past_end);
    close(files, f);
    return lines;
  }

  // The same lines whichever way they are taken.
  void expect_lines(const std::string& bytes, const std::vector<std::string>& lines) {
    const std::string shown = ::testing::PrintToString(bytes.substr(0, 80));
    EXPECT_EQ(lines_of(bytes), lines) << shown;
    EXPECT_EQ(copied_of(bytes, lines.size()), testing::crlf_lines(lines)) << shown;
    EXPECT_EQ(counted_of(bytes), static_cast<double>(lines.size())) << shown;
  }
};

TEST_F(TextFiles, LinesEndAtCrLfAtCrAloneAndAtLfAlone) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"abc\r\ndef", {"abc", "def"}},
      {"", {}},
      {"\r\n", {""}},
      {"abc\r\r\n", {"abc", ""}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\nb\nc\n", {"a", "b", "c"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\nb\nc\r\n", {"a", "b", "c"}},
      // LF CR is no pair: the LF ends its line and the CR ends an empty one.
      {"a\n\rb\r\n", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {std::string("a\0b\0\r\n", 6), {"ab"}},
      {"ab\032cd\r\n", {"ab"}},
      {"\x1a\r\n", {}},
      {"a\r\x1a", {"a"}},
      {std::string(300, 'x') + "\r\n", {std::string(300, 'x')}},
      {"\xff\x80\t \r\n", {"\xff\x80\t "}},
  };
  for (const auto& c : cases) expect_lines(c.bytes, c.lines);
}

// Lines are taken a run of plain bytes at a time, eight bytes at once: a
// byte at every place of such a word is found, and only the bytes below 32
// stop a run (bytes 0 are dropped, the others kept).
TEST_F(TextFiles, EveryByteAtEveryPlaceOfALine) {
  const char bytes[] = {'\0', '\x01', '\t', '\x1b', '\x1f', ' ', '\x7f', '\x80', '\xa0', '\xff'};
  for (const char byte : bytes) {
    for (size_t place = 0; place < 17; ++place) {
      std::string line = std::string(place, 'a') + byte + std::string(16 - place, 'c');
      const std::string read = byte == '\0' ? std::string(place, 'a') + std::string(16 - place, 'c')
                                            : line;
      SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(byte)) + " at " +
                   std::to_string(place));
      expect_lines(line + "\r\nnext\n" + line, {read, "next", read});
    }
  }
  for (size_t place = 0; place < 17; ++place) {
    const std::string before(place, 'a');
    SCOPED_TRACE("line end at " + std::to_string(place));
    expect_lines(before + "\r\nnext", {before, "next"});
    expect_lines(before + "\rnext", {before, "next"});
    expect_lines(before + "\nnext", {before, "next"});
    expect_lines(before + "\x1anext\r\n", place == 0 ? std::vector<std::string>{}
                                                      : std::vector<std::string>{before});
  }
}

// The longest line ends exactly on the edge of the reading window: its CR
// is the window's last byte and its LF the first of the next.
TEST_F(TextFiles, LongestLineAcrossTheReadingWindow) {
  const std::string first(32766, 'a'), second(32767, 'b');
  ASSERT_EQ(first.size() + 2 + second.size(), 65535u);
  EXPECT_EQ(lines_of(first + "\r\n" + second + "\r\nc"),
            (std::vector<std::string>{first, second, "c"}));
  // With LF line ends the second LF is the window's last byte.
  const std::string longest(32767, 'a');
  ASSERT_EQ(longest.size() + 1 + second.size() + 1, 65536u);
  EXPECT_EQ(lines_of(longest + "\n" + second + "\nc"),
            (std::vector<std::string>{longest, second, "c"}));
}

TEST_F(TextFiles, LineLongerThanATextFailsAndStaysWhereItBegan) {
  dir.write("in.txt", "ok\r\n" + std::string(32768, 'x') + "\r\nnext\r\n");
  const FileId f = open_text_input(files, "in.txt");
  EXPECT_EQ(read_line(files, f), "ok");
  EXPECT_EQ(error_of([&] { read_line(files, f); }), err::illegal_function_call);
  EXPECT_EQ(error_of([&] { skip_line(files, f); }), err::illegal_function_call);
  const FileId out = open_text_output(files, "out.txt");
  write_line(files, out, "before");
  EXPECT_EQ(error_of([&] { copy_lines(files, f, out, 1); }), err::illegal_function_call);
  EXPECT_FALSE(at_end(files, f));
  close(files, out);
  EXPECT_EQ(dir.read("out.txt"), "before\r\n") << "the line went out, at least in part";
  // A line that is just a text long is one.
  expect_lines(std::string(32767, 'x') + std::string("\0\0", 2) + "\r\n",
               {std::string(32767, 'x')});
}

// The old entries of the bulletin are copied line by line: a line whose
// write the disk refuses is left out, and the copy goes on with the next.
TEST_F(TextFiles, CopiedLineThatCannotBeWrittenIsLeftOut) {
  dir.write("in.txt", testing::crlf_lines({"one", "two", "three"}));
  const FileId in = open_text_input(files, "in.txt");
  const FileId out = open_text_output(files, "out.txt");
  files.fault = testing::fail_nth(FileOp::write, 2, err::disk_full);
  copy_lines(files, in, out, 1);
  EXPECT_EQ(error_of([&] { copy_lines(files, in, out, 1); }), err::disk_full);
  copy_lines(files, in, out, 1);
  close_all(files);
  EXPECT_EQ(dir.read("out.txt"), testing::crlf_lines({"one", "three"}));
}

// The count of the old bulletin's lines and the copy of its entries read
// the file twice, in one opening: back at the first line, line numbers and
// all, also when the file is larger than the reading window.
TEST_F(TextFiles, RewoundInputReadsAgainFromItsFirstLine) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 4000; ++i) {
    expected.push_back("line " + std::to_string(i) + std::string(20, '.'));
    bytes += expected.back() + "\r\n";
  }
  for (const std::string& content : {bytes, std::string("a\r\nb\r\n")}) {
    dir.write("in.txt", content);
    const FileId f = open_text_input(files, "in.txt");
    EXPECT_EQ(text_input_length(files, f), static_cast<long>(content.size()));
    count_lines(files, f);
    rewind_text_input(files, f);
    EXPECT_EQ(lines_read(files, f), 0);
    std::vector<std::string> lines;
    while (!at_end(files, f)) lines.push_back(read_line(files, f));
    EXPECT_EQ(testing::crlf_lines(lines), content);
    close(files, f);
  }
}

TEST_F(TextFiles, ManyLinesReadInOrder) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 30000; ++i) {
    expected.push_back("line " + std::to_string(i));
    bytes += expected.back() + "\r\n";
  }
  dir.write("in.txt", bytes);
  const FileId f = open_text_input(files, "in.txt");
  std::vector<std::string> lines;
  while (!at_end(files, f)) lines.push_back(read_line(files, f));
  EXPECT_EQ(lines, expected);
}

struct TemplateCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

// A template in UTF-8 reads as code page 437; any other file byte for byte.
TEST_F(TextFiles, TemplateInUtf8ReadsAsCodePage437) {
  const TemplateCase cases[] = {
      {"box drawing fill", "[NME10020][=\xe2\x94\x80=]\n\xe2\x95\x90\xe2\x95\x90\n",
       {"[NME10020][=\xc4=]", "\xcd\xcd"}},
      {"a byte order mark is dropped", "\xef\xbb\xbfTOP\r\nK\xc3\xa4se\r\n", {"TOP", "K\x84se"}},
      {"code page 437 stays as it is", "\xc4\xc4\r\nK\x84se\r\n", {"\xc4\xc4", "K\x84se"}},
      {"ASCII", "-MCmecca\n", {"-MCmecca"}},
      {"a byte order mark alone", "\xef\xbb\xbf", {}},
      {"bytes 0 and the end-of-file byte", std::string("\xc3\xa9\0!\r\n\x1a\xff", 9),
       {"\x82!"}},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("day.scr", c.bytes);
    const FileId f = open_template_input(files, "day.scr");
    std::vector<std::string> lines;
    while (!at_end(files, f) && lines.size() < 10) lines.push_back(read_line(files, f));
    EXPECT_EQ(lines, c.lines);
    close(files, f);
  }
}

// A template larger than the reading window is surveyed whole and then read
// again; a character cut by the window's edge comes out whole.
TEST_F(TextFiles, TemplateLargerThanTheReadingWindow) {
  // Two lines that, with their LFs and an "x", are the window's first 65535 bytes.
  const std::string half(32766, '.');
  const struct {
    const char* what;
    std::string tail;
    bool utf8;
    std::string third_line;
    long lacking_line;
  } cases[] = {
      {"UTF-8", "", true, "x\xc4", 0},
      {"a character code page 437 lacks after the edge", "end \xe2\x86\x92\n", true, "x\xc4", 4},
      {"a byte after the edge that is no UTF-8", "\xff", false, "x\xe2\x94\x80", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("big.scr", half + "\n" + half + "\nx\xe2\x94\x80\n" + c.tail);
    const FileId f = open_template_input(files, "big.scr");
    EXPECT_EQ(coding_of(files, f).utf8, c.utf8);
    EXPECT_EQ(coding_of(files, f).lacking_line, c.lacking_line);
    EXPECT_EQ(read_line(files, f), half);
    EXPECT_EQ(read_line(files, f), half);
    EXPECT_EQ(read_line(files, f), c.third_line);
    close(files, f);
  }
}

TEST_F(TextFiles, OutputHoldsExactlyTheLinesWritten) {
  dir.write("out.txt", "old contents that must go");
  const FileId f = open_text_output(files, "OUT.TXT");
  write_line(files, f, "abc");
  write_line(files, f, "");
  write_line(files, f, std::string("\0\x1a\xff", 3));
  close(files, f);
  EXPECT_EQ(dir.read("out.txt"), std::string("abc\r\n\r\n\0\x1a\xff\r\n", 12));
}

TEST_F(TextFiles, OutputOpenedAndClosedWithoutWriteIsEmpty) {
  dir.write("out.txt", "old");
  close(files, open_text_output(files, "out.txt"));
  close(files, open_text_output(files, "New.Txt"));
  EXPECT_EQ(dir.read("out.txt"), "");
  EXPECT_TRUE(dir.exists("New.Txt"));  // created in the case written
  EXPECT_EQ(dir.read("New.Txt"), "");
}

TEST_F(TextFiles, OutputLargerThanTheBufferArrivesWhole) {
  std::string expected;
  const FileId f = open_text_output(files, "out.txt");
  for (int i = 0; i < 20000; ++i) {
    write_line(files, f, "entry " + std::to_string(i));
    expected += "entry " + std::to_string(i) + "\r\n";
  }
  close(files, f);
  EXPECT_EQ(dir.read("out.txt"), expected);
}

TEST_F(TextFiles, RefusedWriteLeavesTheLineOut) {
  files.fault = testing::fail_nth(FileOp::write, 3, err::disk_full);
  const FileId f = open_text_output(files, "out.txt");
  write_line(files, f, "one");
  write_line(files, f, "two");
  EXPECT_EQ(error_of([&] { write_line(files, f, "three"); }), err::disk_full);
  write_line(files, f, "four");
  close(files, f);
  EXPECT_EQ(dir.read("out.txt"), testing::crlf_lines({"one", "two", "four"}));
}

// /dev/full takes no byte: a real "no space left" on the disk.
TEST_F(TextFiles, DiskFullReachesTheCallerOnCloseAndOnAFullBuffer) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  FileId f = open_text_output(files, "/dev/full");
  write_line(files, f, "lost unless reported");
  EXPECT_EQ(error_of([&] { close(files, f); }), err::disk_full);
  EXPECT_FALSE(is_open(files, f));

  f = open_text_output(files, "/dev/full");
  int error = 0;
  for (int i = 0; i < 10000 && error == 0; ++i) {
    error = error_of([&] { write_line(files, f, std::string(100, 'x')); });
  }
  EXPECT_EQ(error, err::disk_full);
  EXPECT_EQ(error_of([&] { close_all(files); }), err::disk_full);
  EXPECT_FALSE(is_open(files, f));
}

TEST_F(TextFiles, OpeningFailures) {
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  EXPECT_EQ(error_of([&] { open_text_input(files, "missing.txt"); }), err::file_not_found);
  EXPECT_EQ(error_of([&] { open_text_input(files, "nodir\\in.txt"); }), err::path_not_found);
  EXPECT_EQ(error_of([&] { open_text_input(files, "SUB"); }), err::path_file_access_error);
  EXPECT_EQ(error_of([&] { open_text_output(files, "sub"); }), err::path_file_access_error);
  EXPECT_EQ(error_of([&] { open_text_output(files, "nodir\\out.txt"); }), err::path_not_found);
  EXPECT_EQ(error_of([&] { open_text_output(files, ""); }), err::bad_file_name_or_number);
  EXPECT_EQ(error_of([&] { open_text_output(files, "*.txt"); }), err::bad_file_name);
  EXPECT_FALSE(dir.exists("*.txt"));
  EXPECT_FALSE(is_open(files, 1));
}

TEST_F(TextFiles, OutputOfAFileOpenInTheProgramFailsAndKeepsIt) {
  dir.write("data.txt", "keep\r\n");
  const FileId in = open_text_input(files, "data.txt");
  EXPECT_EQ(error_of([&] { open_text_output(files, "DATA.TXT"); }), err::file_already_open);
  EXPECT_EQ(read_line(files, in), "keep");
  close(files, in);
  const FileId out = open_text_output(files, "data.txt");
  EXPECT_EQ(error_of([&] { open_text_output(files, "data.txt"); }), err::file_already_open);
  close(files, out);
}

}  // namespace
}  // namespace kestrin
