// The floor of a normal run: the least work that ends in what a run leaves
// on the disk, against which bench/run.sh measures the program. Built by the
// script, statically linked, so it loads nothing when it starts.
//
//   floor COMPILER FILE... BULLETIN
//
// Reads each FILE and the BULLETIN whole, writes the bulletin with one line
// more to callers2.mec beside it, syncs that file and its directory, renames
// it over the bulletin and runs `/bin/sh -c "COMPILER callers.mec"` once,
// waiting for it. Any failure ends it with status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  _exit(1);
}

std::string read_whole(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(path);
  std::string bytes;
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0) fail(path);
    if (n == 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

void write_synced(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail(path);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) fail(path);
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) fail(path);
}

void sync_directory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) fail(directory);
  ::close(fd);
}

void run_compiler(const std::string& compiler, const std::string& bulletin) {
  std::string command = compiler + " " + bulletin;
  char shell[] = "/bin/sh";
  char option[] = "-c";
  char* argv[] = {shell, option, command.data(), nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, shell, nullptr, nullptr, argv, environ) != 0) fail(shell);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail(command);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: floor COMPILER FILE... BULLETIN\n");
    return 2;
  }
  for (int i = 2; i < argc - 1; ++i) read_whole(argv[i]);
  const std::string bulletin = argv[argc - 1];
  const size_t slash = bulletin.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : bulletin.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? bulletin : bulletin.substr(slash + 1);
  const std::string replacement =
      (slash == std::string::npos ? "" : directory) + "callers2.mec";
  write_synced(replacement, read_whole(bulletin.c_str()) + "one entry more\r\n");
  if (std::rename(replacement.c_str(), bulletin.c_str()) != 0) fail(bulletin);
  sync_directory(directory);
  run_compiler(argv[1], base);
  return 0;
}
