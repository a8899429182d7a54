/*
 * Each step takes the run and returns with it unchanged.
 */
#include "run/bulletin_day.h"

namespace kestrin {

void check_screen_file(Run&) {}
void drop_output_on_screen_change(Run&) {}
void ensure_output_file(Run&) {}
void check_new_day(Run&) {}

}  // namespace kestrin
