#include "capture/session_statistics.h"

namespace kestrin {

LineAnswer examine_log_line(Run&, FileId, const Text&) { return LineAnswer::next_line; }
void record_session(Run&) {}

}  // namespace kestrin
