#include "capture/exclusion_list.h"

namespace kestrin {

void check_exclusion_list(Run&) {}

}  // namespace kestrin
