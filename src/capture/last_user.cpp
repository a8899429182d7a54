#include "capture/last_user.h"

namespace kestrin {

void read_last_user(Run&) {}

}  // namespace kestrin
