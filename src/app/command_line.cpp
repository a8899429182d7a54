#include "app/command_line.h"

#include "common/colours.h"
#include "core/messages.h"
#include "core/panel.h"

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

void show_help(RunContext& context) {
  Console& console = context.console;
  show_status(console, msg::help_screen);
  set_colour(console, colour::bright_white, colour::black);
  locate(console, context.panel_bottom_row + 1, 1);
  for (const char* line : help_lines) {
    put_text(console, line);
    put_line_break(console);
  }
}

bool apply_command_line(RunContext& context, const Text& command_line) {
  context.log_file_name = "c:\\max\\max.log";
  context.config_file_name = "kestrin.cfg";
  context.data_file_name = "kestrin.dat";

  const Text line = trim_both(upper_case(command_line));
  const bool reset_requested = left_part(command_line, 6) == reset_word;
  if (line.empty()) return reset_requested;
  if (left_part(line, 6) != reset_word) {
    context.config_file_name = line;
  } else if (length_of(line) > 6) {
    // The character after "-RESET" is dropped whatever it is.
    context.config_file_name = trim_both(middle_part(line, 8));
  }
  return reset_requested;
}

}  // namespace kestrin
