// A disk that fills up in the middle of one write, for FileTable::room. Only
// a write that makes its file longer needs room, so only such a write can
// meet the full disk; counting them lets a test take each one in turn.
#pragma once

#include <string>
#include <vector>

#include "files/files.h"

namespace kestrin::testing {

struct RefusedWrite {
  std::string path;    // empty until the disk has filled up
  std::string before;  // the file's bytes just before the write
};

// Every write lands whole; the path of each that makes its file longer is
// appended to the list.
RoomHook record_lengthening_writes(std::vector<std::string>& paths);

// The n-th write (from 1) that makes its file longer lands all but its last
// byte, which the full disk refuses; `refused` tells which file it was and
// what it held. Every other write lands whole: the space is back after it.
RoomHook fill_disk_in_lengthening_write(int n, RefusedWrite& refused);

}  // namespace kestrin::testing
