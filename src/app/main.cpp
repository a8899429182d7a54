// KESTRIN: adds the last caller to the callers-of-the-day bulletin.
#include <unistd.h>

#include <cstdlib>

#include "common/console.h"
#include "common/files.h"
#include "common/services.h"
#include "app/run_sequence.h"

int main(int argc, char** argv) {
  using namespace kestrin;
  Console console = process_console();
  FileTable files;
  const char* comspec = std::getenv("COMSPEC");
  Run run(console, files, system_clock(), comspec != nullptr ? comspec : "");
  const int status = run_program(run, std::vector<std::string>(argv + 1, argv + argc));
  finish_console(console, STDOUT_FILENO);
  return status;
}
