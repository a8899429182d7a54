#include "bulletin/bulletin_rebuild.h"

namespace kestrin {

void rebuild_bulletin(Run&) {}

}  // namespace kestrin
