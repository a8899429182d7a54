// What a statement of the configuration must be, checked as the
// configuration is read and without creating anything: a stop that names
// the line and the statement, and the place a file statement's name leads
// to (not a directory, and in a directory that exists).
#pragma once

#include "core/run_context.h"
#include "core/run_state.h"

namespace kestrin {

// "Line 8: -OU " + words + ".", the configuration on the file line and the
// cause below the panel; the run ends with exit status 1.
[[noreturn]] void stop_at_line(RunContext& context, const RunFiles& names, long line,
                               const Text& statement, const char* words, const Text& cause);

// name: the file the statement names, its extension added. A name that is
// a directory, or lies in a directory that does not exist, stops the run;
// so does a value that ends in a directory separator, and with value_too
// (OU, whose value the bulletin's names extend) a value that is a directory.
void check_named_file(RunContext& context, const RunFiles& names, const GivenStatement& given,
                      const Text& name, bool value_too);

}  // namespace kestrin
