// Every system call of the table that a run makes, counted from 1 in the
// order made and named by the call and its file ("rename callers2.mec"),
// the n-th of them met by a mishap: refused with an error number (EINTR
// for an interruption), or a read or write that moves half the bytes
// asked. For the sweeps that take each call of a run in turn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/system_call_hooks.h"

namespace kestrin::testing {

struct Mishap {
  int error = 0;      // the errno the call fails with
  bool half = false;  // a read or write moves half the bytes; other calls go on
};

struct MadeCall {
  std::string call;  // its name in the table
  std::string file;  // its path or its descriptor's, from the current directory
};

class SystemCallFaults {
 public:
  // n of 0 meets none. With `made`, every call is added there as it is made.
  SystemCallFaults(int n, Mishap mishap, std::vector<MadeCall>* made = nullptr);

 private:
  struct Count;
  std::shared_ptr<Count> count_;
  HookedSystemCalls hooks_;
};

// pread, pwrite, write: the calls a half mishap cuts short.
bool moves_bytes(const MadeCall& made);

// "rename callers2.mec", for messages.
std::string describe(const MadeCall& made);

}  // namespace kestrin::testing
