/*
 * Raises numbered run errors as exceptions: fail throws RunError and never returns.
 */
#include "common/error.h"

namespace kestrin {

void fail(int number) { throw RunError{number}; }

std::string error_message(int) { return "Unprintable error"; }

}  // namespace kestrin
