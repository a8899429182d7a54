/*
 * Builds the texts of a run's record from values handed in, and writes nothing itself. For the
 * last line, what_it_did words the result, foreseen adds a check's counts or puts them in its
 * place, and outcome_line ends it with the exit status.
 */
#include "app/run_record.h"

namespace kestrin {

namespace {

Text call_text(const ListedCall& call) {
  return call.node.empty() ? call.caller : call.caller + " (node " + call.node + ")";
}

Text calls_text(const std::vector<ListedCall>& calls) {
  // One call stands without a count; two give "2 calls: A, B".
  if (calls.size() == 1) return call_text(calls.front());
  Text text = std::to_string(calls.size()) + " calls:";
  for (size_t n = 0; n < calls.size(); ++n) text += (n == 0 ? " " : ", ") + call_text(calls[n]);
  return text;
}

Text counted(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// A check's errors say what it did; its warnings go with what it found.
Text foreseen(const RunResult& result, const Text& did) {
  // Errors replace the whole sentence, even one that tells of a stop; warnings alone are appended
  // to it.
  if (result.check_errors > 0) return "checked: " + findings_found(result);
  if (result.check_warnings == 0) return did;
  return did + ", " + findings_found(result);
}

Text what_it_did(const RunResult& result) {
  Text listed;
  if (!result.listed.empty()) {
    listed = (result.checked ? "checked: a run would list " : "listed ") + calls_text(result.listed);
  }
  // A stop is told after a listing that still counts, as "listed A, then stopped: ...", and goes
  // before the two fields tested below.
  if (!result.stopped.empty()) {
    return (listed.empty() ? "" : listed + ", then ") + "stopped: " + result.stopped;
  }
  if (!listed.empty()) return listed;
  if (!result.nobody_listed.empty()) return "listed nobody: " + result.nobody_listed;
  return result.other;
}

}  // namespace

Text record_heading(const ClockReading& now, const Text& program_name,
                    const std::vector<std::string>& arguments) {
  Text heading = moment_text(now) + " " + program_name;
  for (const std::string& argument : arguments) heading += " " + argument;
  return heading;
}

Text findings_found(const RunResult& result) {
  // With both counts at 0 this would give " found", so foreseen calls it only when one is above 0.
  Text found = result.check_errors > 0 ? counted(result.check_errors, "error") : Text();
  if (result.check_warnings > 0) {
    found += (found.empty() ? "" : " and ") + counted(result.check_warnings, "warning");
  }
  return found + " found";
}

Text outcome_line(const RunResult& result, int exit_status) {
  return foreseen(result, what_it_did(result)) + "; exit status " + std::to_string(exit_status);
}

}  // namespace kestrin
