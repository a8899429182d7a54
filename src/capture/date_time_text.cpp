#include "capture/date_time_text.h"

namespace kestrin {

Text make_date_text(Run&) { return {}; }
Text make_time_text(Run&, const Text&) { return {}; }

}  // namespace kestrin
