#include "bulletin/template_expansion.h"

namespace kestrin {

void expand_template_lines(Run&, FileId, FileId, double) {}

}  // namespace kestrin
