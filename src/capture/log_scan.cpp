#include "capture/log_scan.h"

namespace kestrin {

void scan_log(Run&) {}

}  // namespace kestrin
