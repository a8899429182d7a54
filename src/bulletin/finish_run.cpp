#include "bulletin/finish_run.h"

namespace kestrin {

void finish_run(Run&) {}

}  // namespace kestrin
