/*
 * Builds hooks that are told of a write before it happens and answer how many of its bytes may
 * land.
 */
#include "support/full_disk.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace kestrin::testing {

namespace {

// A file that can't be examined counts as growing. With 130 bytes present, 10 bytes at offset 128
// end at 138 and lengthen it; at offset 100 they don't.
bool lengthens(const std::string& path, long offset, long size) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 || offset + size > st.st_size;
}

}  // namespace

RoomHook record_lengthening_writes(std::vector<std::string>& paths) {
  return [&paths](const std::string& path, long offset, long size) {
    if (lengthens(path, offset, size)) paths.push_back(path);
    return size;
  };
}

RoomHook fill_disk_in_lengthening_write(int n, RefusedWrite& refused) {
  auto count = std::make_shared<int>(0);
  return [count, n, &refused](const std::string& path, long offset, long size) {
    // Writes inside the existing length pass without being counted.
    if (!lengthens(path, offset, size) || ++*count != n) return size;
    std::ifstream in(path, std::ios::binary);
    // The write has not happened yet, so this reads the old content.
    refused = {path, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    return size - 1;
  };
}

}  // namespace kestrin::testing
