/*
 * Checks how a DOS-style name becomes a path on disk, how errno values become the program's error
 * numbers, and how wildcards match. The name tests build a small directory tree, make it the
 * current directory and compare the path, the existence flag and the error that resolve_name
 * returns. It reports a bad name through the error field, so these tests catch no exceptions. The
 * errno and wildcard tests are plain tables that touch no files.
 */
#include "files/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/kept_listings.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

// A current directory holding bbs/kestrin.cfg and three names that differ
// only in case.
struct Names : ::testing::Test {
  Names() {
    ::mkdir(dir.file("bbs").c_str(), 0755);
    ::mkdir(dir.file("case").c_str(), 0755);
    dir.write("bbs/kestrin.cfg", "x");
    // These three are separate files only where the file system tells case apart. In byte order
    // capitals come first, so the order is ABC.txt, Abc.txt, abc.TXT.
    dir.write("case/abc.TXT", "1");
    dir.write("case/Abc.txt", "2");
    dir.write("case/ABC.txt", "3");
  }
  testing::ScratchDir dir;
  testing::CurrentDir cwd{dir.path()};
};

// One name and what resolve_name must return for it; error 0 means that the name is usable, even
// if no such file exists.
struct NameCase {
  std::string name;
  std::string path;
  bool exists;
  int error;
};

TEST_F(Names, ResolveCaseInsensitivelyWithEitherSeparatorAndWithoutDrive) {
  const NameCase cases[] = {
      {"bbs/kestrin.cfg", "bbs/kestrin.cfg", true, 0},
      {"BBS\\KESTRIN.CFG", "bbs/kestrin.cfg", true, 0},
      {"C:BBS\\KESTRIN.CFG", "bbs/kestrin.cfg", true, 0},
      {"c:bbs\\\\/Kestrin.Cfg", "bbs/kestrin.cfg", true, 0},
      {".\\BBS\\..\\bbs\\KESTRIN.cfg", "./bbs/../bbs/kestrin.cfg", true, 0},
      // A name that is not there keeps its case; its directories do not.
      {"BBS\\New.Txt", "bbs/New.Txt", false, 0},
      // Exact first, else the first match in byte order.
      {"case\\abc.txt", "case/ABC.txt", true, 0},
      {"case\\Abc.txt", "case/Abc.txt", true, 0},
      {"CASE\\abc.TXT", "case/abc.TXT", true, 0},
  };
  // Read from the directories each time, and from listings kept for a run.
  KeptListings kept(real_disk());
  // Both kinds of disk must give the same answers. The cast gives the two list entries one pointer
  // type, without which the loop would not compile.
  for (Disk* disk : {&real_disk(), static_cast<Disk*>(&kept)}) {
    for (const NameCase& c : cases) {
      const ResolvedName r = resolve_name(*disk, c.name);
      EXPECT_EQ(r.error, c.error) << c.name;
      EXPECT_EQ(r.path, c.path) << c.name;
      EXPECT_EQ(r.exists, c.exists) << c.name;
    }
  }
}

// The command line arrives in capitals: a DOS-style absolute name.
TEST_F(Names, UpperCasedAbsoluteNameWithDriveFindsTheFile) {
  Text dos = "C:" + dir.path() + "\\BBS\\KESTRIN.CFG";
  // The scratch path is turned into capitals and backslashes throughout, so every directory on the
  // way down from the root has to be found without regard to case.
  for (char& c : dos) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const ResolvedName r = resolve_name(real_disk(), dos);
  EXPECT_EQ(r.error, 0);
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(r.path, dir.path() + "/bbs/kestrin.cfg");
}

TEST_F(Names, BadNamesAndMissingDirectories) {
  // The name of 256 letters is one byte over the usual Linux limit of 255. The one with a zero
  // byte is built with its length, since a plain literal would end at the a.
  const NameCase cases[] = {
      {"", "", false, err::bad_file_name_or_number},
      {"*.cfg", "", false, err::bad_file_name},
      {"bbs\\kestrin.?fg", "", false, err::bad_file_name},
      {"b*\\kestrin.cfg", "", false, err::bad_file_name},
      {"bbs\\", "", false, err::bad_file_name},
      {"C:", "", false, err::bad_file_name},
      {"\\", "", false, err::bad_file_name},
      {std::string(256, 'a'), "", false, err::bad_file_name},
      {std::string("a\0b", 3), "", false, err::bad_file_name},
      {"nodir\\x.txt", "", false, err::path_not_found},
      {"bbs\\nodir\\x.txt", "", false, err::path_not_found},
      // A file where a directory should be.
      {"bbs\\kestrin.cfg\\x", "", false, err::path_not_found},
  };
  // Only the error and the existence flag are compared; the path column stays empty because the
  // test makes no demand on the path of a failed lookup.
  for (const NameCase& c : cases) {
    const ResolvedName r = resolve_name(real_disk(), c.name);
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_FALSE(r.exists) << c.name;
  }
}

// Several causes share a number: a refused permission, a read-only file system and a directory in
// place of a file all become 75.
TEST(FileErrors, ErrnoMapsOntoTheErrorTable) {
  const struct {
    int e;
    int number;
  } cases[] = {
      {ENOENT, 53},       {ENOTDIR, 76}, {EACCES, 75}, {EPERM, 75},  {EROFS, 75},
      {EISDIR, 75},       {ENOSPC, 61},  {EDQUOT, 61}, {EMFILE, 67}, {ENFILE, 67},
      {ENAMETOOLONG, 64}, {EXDEV, 74},   {EEXIST, 58}, {EIO, 57},    {ELOOP, 57},
  };
  for (const auto& c : cases) EXPECT_EQ(error_number_of_errno(c.e), c.number) << c.e;
}

// The pattern must cover the whole name, so *.mec does not match callers.mec.bak. For *ab on aab
// the star has to take the first a, although the letter after the star would match there too. Dots
// and parentheses stand for themselves.
TEST(Wildcards, StarTakesAnyRunQuestionMarkOneCharacterLettersInEitherCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "anything", true},
      {"*", "", true},
      {"*.mec", "CALLERS.MEC", true},
      {"*.mec", "callers.mec.bak", false},
      {"callers.*", "Callers.bbs", true},
      {"?", "", false},
      {"?", "a", true},
      {"??.txt", "ab.txt", true},
      {"??.txt", "abc.txt", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbYcd", false},
      {"*ab", "aab", true},
      {"scr.(x)", "SCR.(X)", true},
      {"scr.(x)", "scr.(y)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace kestrin
