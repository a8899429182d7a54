// The real disk takes what the system calls do to a whole read or write:
// an interrupted call is made again, a short one goes on where it stopped,
// a write of nothing is a full disk, and a device without positions is
// written in order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "files/disk.h"
#include "support/system_call_hooks.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::HookedSystemCalls;
using testing::SystemCallHooks;

// The 5003 bytes divide evenly by neither 7 nor 3, so a transfer cut into such pieces ends in a
// smaller one. path is made from dir and must stay declared after it.
struct RealDiskCalls : ::testing::Test {
  testing::ScratchDir dir;
  Disk& disk = real_disk();
  const std::string path = dir.file("f.txt");
  const std::string bytes = std::string(5000, 'x') + "end";
};

// Every call answers EINTR the first time it is made.
SystemCallHooks interrupted_once(int& interruptions) {
  // Fails the call once per flag, with errno set as a real interruption leaves it, then lets it
  // through. It holds the counter by reference, so the caller's int must outlive the hooks.
  const auto first = [&interruptions](auto& done) {
    if (done) return false;
    done = true;
    ++interruptions;
    errno = EINTR;
    return true;
  };
  // Held by shared_ptr so that copies of a hook share one flag, and a lambda that is not mutable
  // can still set it.
  auto open_done = std::make_shared<bool>(false), read_done = std::make_shared<bool>(false),
       write_done = std::make_shared<bool>(false), sync_done = std::make_shared<bool>(false),
       rename_done = std::make_shared<bool>(false);
  SystemCallHooks hooks;
  hooks.open = [=](const char* p, int f, mode_t m) {
    return first(*open_done) ? -1 : true_system_calls().open(p, f, m);
  };
  hooks.pread = [=](int fd, void* d, size_t n, off_t o) -> ssize_t {
    return first(*read_done) ? -1 : true_system_calls().pread(fd, d, n, o);
  };
  hooks.pwrite = [=](int fd, const void* d, size_t n, off_t o) -> ssize_t {
    return first(*write_done) ? -1 : true_system_calls().pwrite(fd, d, n, o);
  };
  hooks.fsync = [=](int fd) { return first(*sync_done) ? -1 : true_system_calls().fsync(fd); };
  hooks.rename = [=](const char* a, const char* b) {
    return first(*rename_done) ? -1 : true_system_calls().rename(a, b);
  };
  return hooks;
}

TEST_F(RealDiskCalls, AnInterruptedCallIsMadeAgain) {
  int interruptions = 0;
  HookedSystemCalls hooked([&](const SystemCallHooks&) { return interrupted_once(interruptions); });
  DiskHandle handle = no_handle;
  ASSERT_EQ(disk.open(path, O_RDWR | O_CREAT, handle), 0);
  ASSERT_EQ(disk.write_at(handle, bytes.data(), bytes.size(), 0), 0);
  ASSERT_EQ(disk.sync(handle), 0);
  std::string back(bytes.size(), '\0');
  std::size_t got = 0;
  ASSERT_EQ(disk.read_at(handle, back.data(), back.size(), 0, got), 0);
  EXPECT_EQ(back.substr(0, got), bytes);
  EXPECT_EQ(disk.close(handle), 0);
  EXPECT_EQ(disk.rename(path, dir.file("g.txt")), 0);
  EXPECT_EQ(dir.read("g.txt"), bytes);
  // One each for open, pwrite, fsync, pread and rename; close has no hook here and adds none.
  EXPECT_EQ(interruptions, 5);
}

// A directory stream stands nowhere told after a failed call: the listing
// is read again from its start, each name once.
TEST_F(RealDiskCalls, AnInterruptedListingIsReadAgainFromItsStart) {
  for (const char* name : {"a", "b", "c"}) dir.write(name, "");
  auto opened = std::make_shared<int>(0), read = std::make_shared<int>(0);
  SystemCallHooks hooks;
  hooks.opendir = [=](const char* p) -> DIR* {
    if (++*opened == 1) return errno = EINTR, nullptr;
    return true_system_calls().opendir(p);
  };
  // The count runs on across streams, so the first stream that opens gives one entry and is then
  // cut. If that entry were kept when the listing starts over, a name could come out twice.
  hooks.readdir = [=](DIR* d) -> dirent* {
    if (++*read == 2) return errno = EINTR, nullptr;
    return true_system_calls().readdir(d);
  };
  HookedSystemCalls hooked([&](const SystemCallHooks&) { return hooks; });
  std::vector<std::string> names;
  ASSERT_EQ(disk.list(dir.path(), names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(*opened, 3) << "once interrupted, once cut by the interrupted read, once whole";
}

TEST_F(RealDiskCalls, AShortReadOrWriteGoesOnWhereItStopped) {
  SystemCallHooks hooks;
  // At 7 bytes a call the 5003 bytes take 715 calls, the last one for 5; each must go on from what
  // the one before returned.
  hooks.pwrite = [](int fd, const void* d, size_t n, off_t o) {
    return true_system_calls().pwrite(fd, d, std::min<size_t>(n, 7), o);
  };
  hooks.pread = [](int fd, void* d, size_t n, off_t o) {
    return true_system_calls().pread(fd, d, std::min<size_t>(n, 3), o);
  };
  HookedSystemCalls hooked([&](const SystemCallHooks&) { return hooks; });
  DiskHandle handle = no_handle;
  ASSERT_EQ(disk.open(path, O_RDWR | O_CREAT, handle), 0);
  ASSERT_EQ(disk.write_at(handle, bytes.data(), bytes.size(), 10), 0);
  // Room for 20 bytes more than the file holds from offset 10: only the end of the file may stop
  // the read, so got is 5003 and not 5023.
  std::string back(bytes.size() + 20, '\0');
  std::size_t got = 0;
  ASSERT_EQ(disk.read_at(handle, back.data(), back.size(), 10, got), 0);
  EXPECT_EQ(got, bytes.size()) << "a read short of the end reads on";
  EXPECT_EQ(back.substr(0, got), bytes);
  disk.close(handle);
}

TEST_F(RealDiskCalls, AWriteOfNothingIsAFullDiskAndAPipeIsWrittenInOrder) {
  {
    SystemCallHooks hooks;
    // A count of 0 sets no errno and makes no progress; a loop that merely went on with the rest
    // would never end.
    hooks.pwrite = [](int, const void*, size_t, off_t) -> ssize_t { return 0; };
    HookedSystemCalls hooked([&](const SystemCallHooks&) { return hooks; });
    DiskHandle handle = no_handle;
    ASSERT_EQ(disk.open(path, O_RDWR | O_CREAT, handle), 0);
    EXPECT_EQ(disk.write_at(handle, bytes.data(), bytes.size(), 0), ENOSPC);
    disk.close(handle);
  }
  // The hooks ended with the block above. A pipe refuses pwrite with ESPIPE, so this passes only
  // if the bytes go out by a call without an offset. Eight bytes fit in the pipe's buffer, so the
  // write does not wait for a reader.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(disk.write_at(ends[1], "in order", 8, 0), 0);
  char back[8];
  EXPECT_EQ(::read(ends[0], back, sizeof back), 8);
  EXPECT_EQ(std::string(back, 8), "in order");
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace kestrin
