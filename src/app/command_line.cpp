#include "app/command_line.h"

#include "core/messages.h"
#include "core/panel.h"
#include "core/traps.h"

namespace kestrin {

namespace {

const char* const help_lines[] = {
    "Syntax: KESTRIN.EXE [-RESET] [configfile]",
    "",
    "        [configfile] = name of configuration file",
    "                       default is KESTRIN.CFG",
    "        Use '-RESET' to reset all KESTRIN variables.",
    "                       Enter the path and file name of",
    "                       the config file to use for the",
    "                       reset.",
};

const Text reset_word = "-RESET";

}  // namespace

bool is_help_request(const Text& command_line) {
  return command_line == "/?" || command_line == "-?" || command_line == "?";
}

void show_help(Run& run) {
  show_status(run.console, msg::help_screen);
  set_colour(run.console, 15, 0);
  locate(run.console, run.panel_bottom_row + 1, 1);
  for (const char* line : help_lines) {
    put_text(run.console, line);
    put_line_break(run.console);
  }
  end_run(0);
}

void apply_command_line(Run& run, const Text& command_line) {
  run.reset_requested = false;
  run.log_file_name = "c:\\max\\max.log";
  run.config_file_name = "kestrin.cfg";
  run.data_file_name = "kestrin.dat";

  const Text line = trim_both(upper_case(command_line));
  run.reset_requested = left_part(command_line, 6) == reset_word;
  if (line.empty()) return;
  if (left_part(line, 6) != reset_word) {
    run.config_file_name = line;
  } else if (length_of(line) > 6) {
    // The character after "-RESET" is dropped whatever it is.
    run.config_file_name = trim_both(middle_part(line, 8));
  }
}

}  // namespace kestrin
