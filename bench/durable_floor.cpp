// The durable floor of a normal run, against which bench/run.sh measures the
// program: the work that one run must do once, and durably, and nothing else.
// Built by the script, statically linked, so it loads nothing when it starts.
//
//   durable_floor COMPILER CONFIG SCREEN FORMAT LASTUSER LOG DATAFILE BULLETIN
//
// In this order:
//   1. takes flock(LOCK_EX) on the data file's directory, held to the end;
//   2. reads CONFIG, SCREEN, FORMAT, LASTUSER and DATAFILE whole, and the
//      last 64 KiB of LOG (where a run finds the last session);
//   3. writes BULLETIN's bytes and one line more to callers2.mec beside it,
//      through a 64 KiB buffer, and syncs it;
//   4. writes DATAFILE's bytes as DATAFILE.new, syncs it, renames it over
//      DATAFILE and syncs the directory;
//   5. renames callers2.mec over BULLETIN and syncs the directory;
//   6. starts `/bin/sh -c "COMPILER <bulletin's name>"` (posix_spawn) in the
//      bulletin's directory and waits for it.
// Any failure: perror and exit status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

constexpr size_t block_size = 65536;
char block[block_size];

[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

int open_or_fail(const std::string& path, int flags, mode_t mode = 0) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) fail(path);
  return fd;
}

void write_all(int fd, const char* bytes, size_t size, const std::string& path) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) fail(path);
    done += static_cast<size_t>(n);
  }
}

std::string read_whole(const std::string& path) {
  const int fd = open_or_fail(path, O_RDONLY);
  std::string bytes;
  for (;;) {
    const ssize_t n = ::read(fd, block, block_size);
    if (n < 0) fail(path);
    if (n == 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// The log grows for ever; a run needs only its end.
void read_tail(const std::string& path) {
  const int fd = open_or_fail(path, O_RDONLY);
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(path);
  const off_t size = st.st_size;
  off_t at = size > static_cast<off_t>(block_size) ? size - static_cast<off_t>(block_size) : 0;
  while (at < size) {
    const ssize_t n = ::pread(fd, block, block_size, at);
    if (n < 0) fail(path);
    if (n == 0) break;
    at += n;
  }
  ::close(fd);
}

void sync_and_close(int fd, const std::string& path) {
  if (::fsync(fd) != 0 || ::close(fd) != 0) fail(path);
}

void sync_directory(const std::string& directory) {
  const int fd = open_or_fail(directory, O_RDONLY | O_DIRECTORY);
  sync_and_close(fd, directory);
}

// The directory part of a path with its slash, or "" for a bare name.
std::string directory_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string or_dot(const std::string& directory) { return directory.empty() ? "." : directory; }

void copy_with_line(const std::string& from, const std::string& to) {
  const int in = open_or_fail(from, O_RDONLY);
  const int out = open_or_fail(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (;;) {
    const ssize_t n = ::read(in, block, block_size);
    if (n < 0) fail(from);
    if (n == 0) break;
    write_all(out, block, static_cast<size_t>(n), to);
  }
  static const char line[] = "one entry more\r\n";
  write_all(out, line, sizeof line - 1, to);
  ::close(in);
  sync_and_close(out, to);
}

void run_compiler(const std::string& compiler, const std::string& directory,
                  const std::string& bulletin) {
  std::string command = compiler + " " + bulletin;
  char shell[] = "/bin/sh";
  char option[] = "-c";
  char* argv[] = {shell, option, command.data(), nullptr};
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) fail(directory);
  pid_t child = -1;
  const int e = posix_spawn(&child, shell, nullptr, nullptr, argv, environ);
  if (e != 0) {
    errno = e;
    fail(shell);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) fail("waitpid");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "durable_floor: %s failed\n", command.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr,
                 "usage: durable_floor COMPILER CONFIG SCREEN FORMAT LASTUSER LOG DATAFILE "
                 "BULLETIN\n");
    return 2;
  }
  const std::string compiler = argv[1];
  const std::string log = argv[6];
  const std::string data_file = argv[7];
  const std::string bulletin = argv[8];
  const std::string data_directory = or_dot(directory_of(data_file));
  const std::string bulletin_directory = directory_of(bulletin);

  const int lock = open_or_fail(data_directory, O_RDONLY | O_DIRECTORY);
  if (::flock(lock, LOCK_EX) != 0) fail(data_directory);

  for (int i = 2; i <= 5; ++i) read_whole(argv[i]);
  read_tail(log);
  const std::string data = read_whole(data_file);

  const std::string new_bulletin = bulletin_directory + "callers2.mec";
  copy_with_line(bulletin, new_bulletin);

  const std::string new_data_file = data_file + ".new";
  const int out = open_or_fail(new_data_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  write_all(out, data.data(), data.size(), new_data_file);
  sync_and_close(out, new_data_file);
  if (std::rename(new_data_file.c_str(), data_file.c_str()) != 0) fail(data_file);
  sync_directory(data_directory);

  if (std::rename(new_bulletin.c_str(), bulletin.c_str()) != 0) fail(bulletin);
  sync_directory(or_dot(bulletin_directory));

  run_compiler(compiler, bulletin_directory, name_of(bulletin));
  return 0;
}
