#include "capture/control_file.h"

namespace kestrin {

void read_control_file(Run&) {}

}  // namespace kestrin
