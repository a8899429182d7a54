// The error number an operation fails with, 0 when it succeeds.
#pragma once

#include "text/error.h"

namespace kestrin::testing {

template <class Operation>
int error_of(Operation&& operation) {
  try {
    operation();
  } catch (const RunError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace kestrin::testing
