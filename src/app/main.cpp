// KESTRIN: adds the last caller to the callers-of-the-day bulletin.
#include <unistd.h>

#include <cstdlib>

#include "app/command_line.h"
#include "app/run_record.h"
#include "app/run_sequence.h"
#include "files/files.h"
#include "system/console.h"
#include "system/services.h"

int main(int argc, char** argv) {
  using namespace kestrin;
  const Text program_name = program_name_of(argc > 0 ? argv[0] : nullptr);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Decided before anything is drawn, locked or touched.
  const int answered = answer_early_option(arguments, program_name, STDOUT_FILENO, STDERR_FILENO);
  if (answered >= 0) return answered;

  Console console = process_console();
  FileTable files;
  // One run per process: what the file layer learns of a directory holds for
  // that run, which keeps the others out with its lock.
  keep_listings(files);
  const char* comspec = std::getenv("COMSPEC");
  Run run(console, files, system_clock(), comspec != nullptr ? comspec : "");
  run.program_name = program_name;
  // The run's one reading of the clock, taken here so that the record's
  // heading tells the moment of the run's date and start time, and so does
  // a failure's line on standard error.
  const ClockReading& started = run_started(run.context);
  begin_record(console, record_heading(started, program_name, arguments));
  console.report_moment = moment_text(started);
  const int status = run_program(run, arguments);
  finish_console(console, outcome_line(run.result, status));
  return status;
}
