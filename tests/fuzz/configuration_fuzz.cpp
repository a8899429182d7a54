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
  RunContext context(
      console, files, [] { return ClockReading{}; }, "");
  Settings settings;
  RunFiles names;
  try {
    guarded(context, names, [&] {
      read_configuration(context, settings, names);
      write_list_files(context, settings, names);
    });
  } catch (const RunEnd& end) {
    if (end.outcome != Outcome::failed) std::abort();
  }
  close_all(files);
  if (settings.statement_count < 0 || settings.screen_count < 0) std::abort();
  return 0;
}
