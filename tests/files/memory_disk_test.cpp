// The disk in memory changes nothing below it, and meets every refusal the
// disk below would give a run: whatever that disk refuses, the dry run on
// top of it is refused too, in the same words.
#include "files/memory_disk.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_services.h"
#include "files/files.h"
#include "files/record_access.h"
#include "files/text_input.h"
#include "files/text_output.h"
#include "support/error_of.h"
#include "support/faulty_disk.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using testing::error_of;

struct OverAFaultyDisk : ::testing::Test, testing::OnAFaultyDisk {
  OverAFaultyDisk() {
    dir.write("old.txt", "old");
    keep_changes_in_memory(files);
  }
};

TEST_F(OverAFaultyDisk, WhatTheDiskBelowRefusesTheDryRunIsRefused) {
  const struct {
    const char* operation;
    const char* path_end;
    int e;
    std::function<void(FileTable&)> act;
    int number;
  } cases[] = {
      {"may_change", "", EACCES,
       [](FileTable& f) { close(f, create_text_output(f, "new.txt")); },
       err::path_file_access_error},
      {"open", "old.txt", EROFS, [](FileTable& f) { close(f, open_text_output(f, "old.txt")); },
       err::path_file_access_error},
      {"may_change", "", EACCES, [](FileTable& f) { delete_files(f, "old.txt"); },
       err::path_file_access_error},
      {"may_change", "", EACCES, [](FileTable& f) { rename_file(f, "old.txt", "new.txt"); },
       err::path_file_access_error},
      {"read_at", "", EIO, [](FileTable& f) { read_whole_file(f, "old.txt"); },
       err::device_io_error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.path_end);
    refuse(c.operation, c.path_end, c.e);
    EXPECT_EQ(error_of([&] { c.act(files); }), c.number);
    fault = nullptr;
    close_all(files);
  }
  EXPECT_EQ(dir.read("old.txt"), "old") << "the disk below is never changed";
  EXPECT_FALSE(dir.exists("new.txt"));
}

// A file read from below is copied into memory at its first change; every
// opening of it reads the copy from then on, and the file below stays.
TEST_F(OverAFaultyDisk, AFileIsCopiedAtItsFirstChangeAndEveryOpeningSeesTheCopy) {
  dir.write("data.dat", std::string("\x03\x00" "abc", 5));
  const FileId reader = open_record_file(files, "data.dat");
  const FileId writer = open_record_file(files, "data.dat");
  write_record_text(files, writer, "xyz!");
  EXPECT_EQ(read_record_text(files, reader), "xyz!");
  close_all(files);
  EXPECT_EQ(read_whole_file(files, "data.dat"), std::string("\x04\x00" "xyz!", 6));
  EXPECT_EQ(dir.read("data.dat"), std::string("\x03\x00" "abc", 5));
}

// What a plan changes, in an order that can be made one change after
// another: kept bulletins move on from the oldest, and the new bulletin,
// written through under its own name, takes the bulletin's place last.
TEST_F(OverAFaultyDisk, APlanMovesFilesWithoutReadingThemAndOrdersItsChanges) {
  for (const char* name : {"b.mec", "b1.mec", "b2.mec", "gone.txt"}) dir.write(name, name);
  MemoryDisk& plan = static_cast<MemoryDisk&>(disk_of(files));
  plan.write_through(dir.file("b0.mec"));
  std::vector<std::string> asked;
  fault = [&](const std::string& op, const std::string& path) {
    asked.push_back(op + " " + path.substr(path.find_last_of('/') + 1));
    return 0;
  };
  replace_file(files, "b2.mec", "b3.mec");
  replace_file(files, "b1.mec", "b2.mec");
  replace_file(files, "b.mec", "b1.mec");
  for (const std::string& a : asked) {
    EXPECT_NE(a.substr(0, 7), "read_at") << "a rename read the file: " << a;
  }
  fault = nullptr;
  const FileId fresh = create_text_output(files, "b0.mec");
  write_line(files, fresh, "new");
  close(files, fresh);
  EXPECT_EQ(dir.read("b0.mec"), "new\r\n") << "written through to the disk below";
  replace_file(files, "b0.mec", "b.mec");
  delete_files(files, "gone.txt");
  close(files, create_text_output(files, "list.tmp"));
  delete_files(files, "list.tmp");
  write_whole_file(files, "small.dat", "small");

  std::vector<std::string> done;
  for (const PlannedChange& c : plan.planned_changes()) {
    const std::string name = c.path.substr(c.path.find_last_of('/') + 1);
    const std::string from = c.from.substr(c.from.find_last_of('/') + 1);
    switch (c.kind) {
      case PlannedChange::Kind::move:
        done.push_back(from + " -> " + name);
        break;
      case PlannedChange::Kind::write:
        done.push_back("write " + name + " " + *c.bytes);
        break;
      case PlannedChange::Kind::remove:
        done.push_back("remove " + name);
        break;
    }
  }
  EXPECT_EQ(done, (std::vector<std::string>{"b2.mec -> b3.mec", "b1.mec -> b2.mec",
                                            "b.mec -> b1.mec", "b0.mec -> b.mec",
                                            "remove gone.txt", "write small.dat small"}));
  for (const char* name : {"b.mec", "b1.mec", "b2.mec", "gone.txt"}) {
    EXPECT_EQ(dir.read(name), name) << "the plan changed nothing below";
  }
  plan.discard();
  EXPECT_FALSE(dir.exists("b0.mec")) << "what was written through goes with the plan";
}

// What the disk below held under a pinned name is what the plan goes by,
// until the plan changes it: a file that goes away below for a moment is
// still there, one that appears below is still missing; and changed_pins
// names every pinned name another hand has changed below.
TEST_F(OverAFaultyDisk, APinnedNameIsSeenAsItWasPinnedAndChangesBelowAreNamed) {
  for (const char* name : {"data.dat", "same.dat", "mine.dat"}) dir.write(name, name);
  MemoryDisk& plan = static_cast<MemoryDisk&>(disk_of(files));
  for (const char* name : {"data.dat", "new.mec", "same.dat", "mine.dat"}) plan.pin(dir.file(name));
  EXPECT_TRUE(plan.changed_pins().empty());
  std::filesystem::remove(dir.file("data.dat"));
  dir.write("new.mec", "made below");
  write_whole_file(files, "mine.dat", "the plan's own");

  EntryInfo info;
  EXPECT_EQ(plan.lstat(dir.file("data.dat"), info), 0);
  EXPECT_EQ(info.size, 8);
  EXPECT_EQ(plan.stat(dir.file("data.dat"), info), 0);
  EXPECT_EQ(plan.lstat(dir.file("new.mec"), info), ENOENT);
  EXPECT_EQ(plan.stat(dir.file("new.mec"), info), ENOENT);
  DiskHandle handle = no_handle;
  EXPECT_EQ(plan.open(dir.file("new.mec"), O_RDONLY, handle), ENOENT);
  std::vector<std::string> names;
  EXPECT_EQ(plan.list(dir.path(), names), 0);
  EXPECT_NE(std::find(names.begin(), names.end(), "data.dat"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "new.mec"), names.end());
  EXPECT_TRUE(file_exists(files, "DATA.DAT"));
  EXPECT_FALSE(file_exists(files, "NEW.MEC"));
  EXPECT_EQ(read_whole_file(files, "mine.dat"), "the plan's own");
  EXPECT_EQ(plan.changed_pins(),
            (std::vector<std::string>{dir.file("data.dat"), dir.file("new.mec")}))
      << "the plan's own change is none of another hand";

  dir.write("data.dat", "data.dat");  // back, but another file
  dir.write("same.dat", "rewritten");
  EXPECT_EQ(plan.changed_pins(), (std::vector<std::string>{dir.file("data.dat"),
                                                           dir.file("new.mec"),
                                                           dir.file("same.dat")}));
}

}  // namespace
}  // namespace kestrin
