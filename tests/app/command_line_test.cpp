#include "app/command_line.h"

#include <gtest/gtest.h>

#include "app/run_sequence.h"
#include "common/services.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

struct CommandLineCase {
  std::vector<std::string> arguments;
  bool help;
  bool reset;
  const char* config_file_name;
};

const CommandLineCase command_line_cases[] = {
    {{}, false, false, "kestrin.cfg"},
    {{"/?"}, true, false, ""},
    {{"-?"}, true, false, ""},
    {{"?"}, true, false, ""},
    {{"? "}, false, false, "?"},  // a trailing blank makes it a file name
    {{"/?", "x"}, false, false, "/? X"},
    {{"-reset"}, false, true, "kestrin.cfg"},
    {{"-ReSeT", "my.cfg"}, false, true, "MY.CFG"},
    {{"", "", "-reset", "/bbs/k.cfg"}, false, true, "/BBS/K.CFG"},
    {{"-RESETmy.cfg"}, false, true, "Y.CFG"},  // the seventh character is dropped
    {{"-RESETx"}, false, true, ""},
    {{"-RESET", "", "", "a.cfg", ""}, false, true, "A.CFG"},
    {{"my.cfg", "-reset"}, false, false, "MY.CFG -RESET"},
    {{"c:\\max\\Kestrin.Cfg"}, false, false, "C:\\MAX\\KESTRIN.CFG"},
};

TEST(CommandLine, HelpResetAndConfigurationFileName) {
  for (const CommandLineCase& c : command_line_cases) {
    testing::TestRun t;
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const Text line = command_line_text(c.arguments);
    EXPECT_EQ(is_help_request(line), c.help);
    if (c.help) continue;
    EXPECT_EQ(apply_command_line(t.context, line), c.reset);
    EXPECT_EQ(t.context.config_file_name, c.config_file_name);
    EXPECT_EQ(t.context.data_file_name, "kestrin.dat");
    EXPECT_EQ(t.context.log_file_name, "c:\\max\\max.log");
  }
}

TEST(CommandLine, HelpTextBelowThePanelEndsTheRunWithStatus0) {
  testing::TestRun t;
  EXPECT_EQ(run_program(t.run, {"/?"}), 0);
  EXPECT_EQ(row_text(t.console, 7), "Syntax: KESTRIN.EXE [-RESET] [configfile]");
  EXPECT_EQ(row_text(t.console, 8), "");
  EXPECT_EQ(row_text(t.console, 10), "                       default is KESTRIN.CFG");
  EXPECT_EQ(row_text(t.console, 14), "                       reset.");
  EXPECT_EQ(t.console.row, 15);
  EXPECT_EQ(t.console.column, 1);
}

}  // namespace
}  // namespace kestrin
