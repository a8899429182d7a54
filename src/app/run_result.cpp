/*
 * Turns the way a run ended into the RunResult that the record's last line is made from. The
 * finish step stores a listed_call for each call it lists; once the steps are over,
 * settle_run_result fills in the rest from the message and cause the context was told.
 */
#include "app/run_result.h"

#include "app/command_line.h"
#include "core/messages.h"
#include "core/node_names.h"

namespace kestrin {

namespace {

// The ends that list nobody by design, in short words.
struct NobodyListed {
  const char* message;
  const char* reason;
};

constexpr NobodyListed nobody_listed_ends[] = {
    {msg::no_session, "no session in the log"},
    {msg::no_caller, "no caller name in the session"},
    {msg::not_logged_on, "the last caller did not log on"},
    {msg::vetoed, "vetoed by the control file"},
    {msg::listed_already, "the last call is listed already"},
    {msg::day_begun, "the day has begun already"},
};

bool contains(const Text& text, const Text& part) { return text.find(part) != Text::npos; }

Text nobody_listed_reason(const RunContext& context) {
  const Text& told = context.told_message;
  // One sentence for two ends; the cause tells an exclusion from a session
  // without a caller's name.
  if (told == msg::no_caller && contains(context.told_cause, "an EX statement excludes")) {
    // Tested before the table, where the same message would give "no caller name in the session".
    return "caller excluded by EX";
  }
  for (const NobodyListed& end : nobody_listed_ends) {
    if (told == end.message) return end.reason;
  }
  // A message the table does not hold is given in full.
  return told;
}

Text what_of_its_kind(const Run& run) {
  // Help is tested first: its step ends the run before the mode is read from the command line, so
  // run.mode is still normal.
  if (is_help_request(run.command_line) || asks_for_help(run.arguments)) {
    return "showed the help text";
  }
  if (run.mode == RunMode::reset) return "reset the variables";
  if (run.mode == RunMode::new_day) return "began the day's bulletin";
  return "completed";
}

}  // namespace

ListedCall listed_call(const CallValues& call, const Settings& settings) {
  // A node number, 0 included, goes before ND; an ND that still holds the node's placeholder gives
  // an empty node, which the record leaves out.
  if (settings.node >= 0) return {call.caller_name, std::to_string(settings.node)};
  return {call.caller_name, holds_node(settings.nd) ? Text() : trim_both(settings.nd)};
}

void settle_run_result(Run& run, Outcome outcome) {
  RunResult& result = run.result;
  const RunContext& context = run.context;
  result.checked = context.dry_run;
  if (outcome == Outcome::failed) {
    // A run that stopped before its commit has listed nothing.
    if (!context.committed) result.listed.clear();
    // Never left empty on a failure, because what_it_did takes an empty text to mean that nothing
    // stopped the run.
    result.stopped = !context.told_message.empty() ? context.told_message
                     : !context.told_cause.empty() ? context.told_cause
                                                   : "an error that no step expected";
    return;
  }
  if (!result.listed.empty()) return;
  if (!context.told_message.empty()) {
    result.nobody_listed = nobody_listed_reason(context);
  } else {
    result.other = what_of_its_kind(run);
  }
}

}  // namespace kestrin
