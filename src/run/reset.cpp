#include "run/reset.h"

namespace kestrin {

void reset_variables(Run&) {}

}  // namespace kestrin
