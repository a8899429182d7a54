/*
 * Both functions take the run and return without touching it.
 */
#include "run/data_file.h"

namespace kestrin {

void load_variables(Run&) {}
void save_variables(Run&) {}

}  // namespace kestrin
