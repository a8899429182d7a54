// KESTRIN: adds the last caller to the callers-of-the-day bulletin.
#include <unistd.h>

#include <cstdlib>

#include "app/run_record.h"
#include "app/run_sequence.h"
#include "common/console.h"
#include "common/files.h"
#include "common/services.h"

int main(int argc, char** argv) {
  using namespace kestrin;
  Console console = process_console();
  FileTable files;
  const char* comspec = std::getenv("COMSPEC");
  Run run(console, files, system_clock(), comspec != nullptr ? comspec : "");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  begin_record(console, record_heading(run.clock(), "kestrin", arguments));
  const int status = run_program(run, arguments);
  finish_console(console);
  return status;
}
