// The run lock when the board's directory is moved away and made anew
// under its name while a run waits for it: the waiting run locks the new
// directory, so that it is never inside at once with a run that locked the
// new one meanwhile.
#include "files/run_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/test_run.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Whether a descriptor of this process other than `except` is open on the
// directory: the waiting run has opened it.
bool opened_by_another(const std::string& directory, int except) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::stoi(entry.path().filename().string());
    if (fd != except && fs::read_symlink(entry.path(), error) == directory) return true;
  }
  return false;
}

bool same_directory(int fd, const std::string& directory) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(directory.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

TEST(RunLock, ARunWaitingWhileItsDirectoryIsReplacedLocksTheNewOne) {
  testing::ScratchDir dir;
  const std::string place = fs::canonical(dir.path()).string() + "/board";
  fs::create_directory(place);
  RunLock before;  // the run before, inside
  ASSERT_EQ(take_run_lock(real_disk(), before, place, 0), LockResult::taken);
  RunLock waiting;
  std::atomic<bool> inside{false};
  LockResult result = LockResult::unavailable;
  std::thread waiter([&] {
    result = take_run_lock(real_disk(), waiting, place, 10);
    inside = true;
  });
  bool opened = false;
  for (int tries = 0; tries < 1000 && !opened; ++tries) {
    std::this_thread::sleep_for(5ms);
    opened = opened_by_another(place, before.handle);
  }
  EXPECT_TRUE(opened) << "the waiting run never opened the directory";
  fs::rename(place, dir.file("old board"));
  fs::create_directory(place);
  RunLock newcomer;  // came after the move, inside the new directory
  EXPECT_EQ(take_run_lock(real_disk(), newcomer, place, 0), LockResult::taken);
  release_run_lock(before);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(inside) << "two runs inside the board's directory at once";
  release_run_lock(newcomer);
  waiter.join();
  EXPECT_EQ(result, LockResult::taken);
  EXPECT_TRUE(same_directory(waiting.handle, place)) << "the run locked the moved directory";
  release_run_lock(waiting);
}

}  // namespace
}  // namespace kestrin
