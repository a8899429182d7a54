/*
 * Checks how compiler_error picks the one line worth showing from the compiler's whole output. An
 * indented line ahead of the closing error count wins, then the count itself unless it is 0, and a
 * message about a file that is missing or cannot be opened is found too. An empty result means no
 * error.
 */
#include "bulletin/compiler_report.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

TEST(CompilerReport, TheFirstErrorOfMeccasReportIsFoundAndCleanOutputHasNone) {
  // The expected texts carry no indentation and no line end, whether blanks or a tab, LF or CR LF
  // stood in the output.
  const struct {
    const char* what;
    const char* output;
    const char* error;
  } cases[] = {
      {"nothing", "", ""},
      {"a clean compile", "MECCA  Maximus Embedded Command Compiler\nCompiling callers.mec\n", ""},
      {"no errors counted", "Compiling callers.mec\n*** 0 errors in compile ***\n", ""},
      {"an indented error before the count",
       "Compiling callers.mec\n    Undefined symbol: yelow (line 5)\n    Invalid menu command: x\n"
       "*** 2 errors in compile ***\n",
       "Undefined symbol: yelow (line 5)"},
      {"a count without an error line", "*** 1 errors in compile ***", "*** 1 errors in compile ***"},
      {"a missing input", "File not found: `callers.mec'\n", "File not found: `callers.mec'"},
      {"a file it cannot open", "Compiling\r\nError opening callers.bbs for write\r\n",
       "Error opening callers.bbs for write"},
      {"indented lines after the report do not count",
       "*** 3 errors in compile ***\n    Undefined symbol: later\n", "*** 3 errors in compile ***"},
      {"a tab indents too", "\tUndefined symbol: blink\n*** 1 errors in compile ***\n",
       "Undefined symbol: blink"},
  };
  for (const auto& c : cases) EXPECT_EQ(compiler_error(c.output), c.error) << c.what;
}

}  // namespace
}  // namespace kestrin
