// The configuration reader on arbitrary file contents: it ends normally or
// with its stop message, never with a crash or an unhandled error.
#include <cstdint>
#include <cstdlib>

#include "core/configuration.h"
#include "core/traps.h"
#include "support/test_run.h"

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testing::ScratchDir dir;
  static testing::CurrentDir cwd(dir.path());
  dir.write("kestrin.cfg", std::string(reinterpret_cast<const char*>(data), size));
  Console console;
  FileTable files;
  Run run(console, files, [] { return ClockReading{}; }, "");
  try {
    guarded(run, [&] { read_configuration(run); });
  } catch (const RunEnd& end) {
    if (end.status != 1) std::abort();
  }
  close_all(files);
  if (run.statement_count < 0 || run.screen_count < 0) std::abort();
  return 0;
}
