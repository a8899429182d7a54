#include "support/power_cut.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kestrin::testing {

namespace {

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

PowerCutModel::PowerCutModel(std::string directory)
    : directory_(std::move(directory)), watch_([this](const SystemCallHooks& below) {
        SystemCallHooks hooks;
        hooks.fsync = [this, below](int fd) {
          const int done = below.fsync(fd);
          if (done == 0) synced(fd);
          return done;
        };
        hooks.unlink = [this, below](const char* path) {
          keep_aside(path);
          return below.unlink(path);
        };
        // A rename over a file drops that file as a removal does.
        hooks.rename = [this, below](const char* from, const char* to) {
          keep_aside(to);
          return below.rename(from, to);
        };
        return hooks;
      }) {
  durable_entries_ = entries_now();
  for (const auto& [name, key] : durable_entries_) {
    durable_bytes_[key] = bytes_of(directory_ + "/" + name);
  }
}

std::map<std::string, PowerCutModel::FileKey> PowerCutModel::entries_now() {
  std::map<std::string, FileKey> entries;
  std::map<ino_t, FileKey> live;
  for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // An inode not seen at the last look is a new file, even when the
    // number is one a removed file had.
    const auto known = live_.find(st.st_ino);
    const FileKey key = known != live_.end() ? known->second : next_key_++;
    live[st.st_ino] = key;
    entries[entry.path().filename().string()] = key;
  }
  // Replaced only after the loop, which compares against the previous look. Inodes that are gone
  // drop out here, so a later reuse of their number gets a new key.
  live_ = std::move(live);
  return entries;
}

void PowerCutModel::observe(FileOp, const std::string&) { entries_now(); }

void PowerCutModel::synced(int fd) {
  const std::map<std::string, FileKey> entries = entries_now();
  const std::string name = file_of_descriptor(fd, directory_);
  if (name == ".") {
    durable_entries_ = entries;
    return;
  }
  const auto known = entries.find(name);
  if (known != entries.end()) durable_bytes_[known->second] = bytes_of(directory_ + "/" + name);
}

std::string PowerCutModel::aside_path(FileKey key) const {
  return directory_ + ".aside/" + std::to_string(key);
}

void PowerCutModel::keep_aside(const char* path) {
  struct stat st {};
  if (::lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return;
  entries_now();
  const auto known = live_.find(st.st_ino);
  if (known == live_.end()) return;  // not a file of the directory
  std::filesystem::create_directories(directory_ + ".aside");
  const int linked = ::link(path, aside_path(known->second).c_str());
  static_cast<void>(linked);  // kept aside already, under another of its names
}

void PowerCutModel::cut() {
  // Every file aside first, so that each can take its durable name back; a
  // file of two names goes aside once.
  std::filesystem::create_directories(directory_ + ".aside");
  for (const auto& [name, key] : entries_now()) {
    const std::string path = directory_ + "/" + name;
    if (!std::filesystem::exists(aside_path(key))) {
      std::filesystem::create_hard_link(path, aside_path(key));
    }
    std::filesystem::remove(path);
  }
  for (const auto& [name, key] : durable_entries_) {
    const auto synced = durable_bytes_.find(key);
    const std::string bytes = synced != durable_bytes_.end() ? synced->second : "";
    const std::string path = directory_ + "/" + name;
    // A link: a file of two durable names keeps both, as one file.
    if (std::filesystem::exists(aside_path(key))) std::filesystem::create_hard_link(aside_path(key), path);
    if (std::filesystem::exists(path) && bytes_of(path) == bytes) continue;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::filesystem::remove_all(directory_ + ".aside");
}

FaultHook power_cut_before_operation(std::shared_ptr<PowerCutModel> model, int k, int status) {
  // Shared, so that copies of the hook go on with one count. With k = 1 the cut comes before the
  // first operation; a k beyond the last operation never cuts.
  auto count = std::make_shared<int>(0);
  return [=](FileOp op, const std::string& path) {
    if (++*count == k) {
      model->cut();
      ::_exit(status);
    }
    model->observe(op, path);
    return 0;
  };
}

}  // namespace kestrin::testing
