#include "core/traps.h"

#include "core/failed_file.h"
#include "core/messages.h"
#include "core/panel.h"
#include "text/error.h"

namespace kestrin {

namespace {

enum class Handling { went_on, retry };


// The configured Format file gave way to the default before this failure.
Text format_cause(const RunFiles& names, const RunError& error) {
  const Text cause = shown_cause(error);
  const Text& first = names.format_fallback_cause;
  if (first.empty() || first == cause) return cause;
  return first + "; then " + cause;
}

// The sentence and the file of a trap that stops the run at any failure;
// no message for the others.
struct Stop {
  const char* message = nullptr;
  const Text* file = nullptr;
};

// The sentence a stop gives: the trap's, unless the failure concerns
// another of the run's files than the trap stands for, which the sentence
// and the file line then name. The output trap stands for the bulletin and
// the new one beside it.
void stop_naming_failed_file(RunContext& context, const RunFiles& names, const RunError& error,
                             const Stop& stop, const Text& cause) {
  const FailedFile failed = failed_file(context.files, names, error.path);
  if (failed.message == nullptr) stop_with_message(context, stop.message, *stop.file, cause);
  const bool the_trap_s = msg::same(failed.message, stop.message) ||
                          (msg::same(stop.message, msg::cannot_create_output) &&
                           msg::same(failed.message, msg::cannot_write_bulletin));
  stop_with_message(context, the_trap_s ? stop.message : failed.message, failed.name, cause);
}

Stop stop_of(Trap trap, const RunFiles& names) {
  switch (trap) {
    case Trap::config:
      return {msg::config_missing, &names.config_file_name};
    case Trap::data_file:
      return {msg::bad_data_file, &names.data_file_name};
    case Trap::log:
      return {msg::log_missing, &names.log_file_name};
    case Trap::screen:
      return {msg::screen_missing, &names.screen_file_name};
    case Trap::last_user:
      return {msg::last_user_unreadable, &names.last_user_file_name};
    case Trap::output:
      return {msg::cannot_create_output, &names.output_file_name};
    case Trap::screen_lines:
      return {msg::screen_lines, &names.screen_file_name};
    case Trap::kept_days:
      return {msg::cannot_keep_bulletin, &names.output_file_name};
    case Trap::history:
      return {msg::cannot_write_history, &names.history_file_name};
    case Trap::history_late:
    case Trap::none:
    case Trap::reset_step:
    case Trap::control_file:
    case Trap::missing_output:
    case Trap::old_bulletin:
    case Trap::new_day:
    case Trap::new_day_rewrite:
    case Trap::format:
      break;
  }
  return {};
}

// A missing control file is no error, but a FIFO or a device in its place
// is a fault of the setup that must not pass unseen.
Handling go_on_without_control_file(RunContext& context, RunFiles& names, const RunError& error) {
  if (error.number == err::device_unavailable) {
    stop_with_message(context, msg::control_not_regular, names.control_file_name,
                      shown_cause(error));
  }
  close_all(context.files);
  names.control_file_name = control_stand_in;
  return Handling::went_on;
}

// The configured Format file gives way to "kestrin.for"; a failure of that
// one stops the run.
Handling fall_back_to_default_format(RunContext& context, RunFiles& names, const RunError& error) {
  close(context.files, names.format_file);
  names.format_file = no_file;
  if (names.format_file_name == "kestrin.for") {
    // The file line names the sysop's Format file, which failed first.
    const Text& configured = names.format_fallback_from.empty() ? names.format_file_name
                                                                : names.format_fallback_from;
    stop_with_message(context, msg::bad_format_file, configured, format_cause(names, error));
  }
  names.format_fallback_cause = shown_cause(error);
  names.format_fallback_from = names.format_file_name;
  names.format_file_name = "kestrin.for";
  return Handling::retry;
}

// A history line that cannot be written waits for a later run: this run
// goes on with the callers' bulletin and ends with the failure after it.
Handling defer_history_stop(RunContext& context, const RunFiles& names, const Text& cause) {
  close_all(context.files);
  if (!context.deferred_stop) {
    context.deferred_stop = DeferredStop{msg::cannot_write_history, names.history_file_name, cause};
  }
  return Handling::went_on;
}

// The one place where a failure becomes what the armed trap does.
Handling handle_failure(RunContext& context, RunFiles& names, const RunError& error) {
  const Text cause = shown_cause(error);
  const Stop stop = stop_of(context.trap, names);
  if (stop.message != nullptr) stop_naming_failed_file(context, names, error, stop, cause);
  switch (context.trap) {
    case Trap::reset_step:
      close_all(context.files);
      return Handling::went_on;
    case Trap::control_file:
      return go_on_without_control_file(context, names, error);
    case Trap::missing_output:
    case Trap::old_bulletin:
      // Only a bulletin that is not there starts afresh: going on after any
      // other failure would empty a bulletin that holds the day's callers.
      if (error.number != err::file_not_found) {
        stop_naming_failed_file(context, names, error,
                                {msg::cannot_create_output, &names.output_file_name}, cause);
      }
      return Handling::went_on;
    case Trap::new_day:
      // Written below the panel, never over its frame, and later output
      // goes below it.
      note_below_panel(context, cause);
      return Handling::went_on;
    case Trap::history_late:
      return defer_history_stop(context, names, cause);
    case Trap::new_day_rewrite:
      // The rewrite is not tried again: a second failure would repeat
      // forever. Its cause alone tells the stop.
      close_all(context.files);
      tell_cause(context, "", "", cause, Outcome::failed);
      end_run(Outcome::failed);
    case Trap::format:
      return fall_back_to_default_format(context, names, error);
    default:  // no trap, or one of the stops above
      break;
  }
  throw error;  // no trap: the entry reports it
}

}  // namespace

int free_row_below_panel(RunContext& context) {
  Console& c = context.console;
  if (c.row < context.panel_bottom_row) return context.panel_bottom_row;
  if (c.column != 1 || c.pending_wrap) put_line_break(c);
  return c.row;
}

void note_below_panel(RunContext& context, const Text& note) {
  show_cause(context.console, free_row_below_panel(context), note);
  context.panel_bottom_row = context.console.row;
}

int exit_status_of(Outcome outcome) { return outcome == Outcome::failed ? 1 : 0; }

void arm(RunContext& context, Trap trap) { context.trap = trap; }

bool guarded(RunContext& context, RunFiles& names, const std::function<void()>& unit) {
  for (;;) {
    try {
      unit();
      return true;
    } catch (const RunError& error) {
      if (handle_failure(context, names, error) == Handling::went_on) return false;
    }
  }
}

bool guarded(RunContext& context, const RunFiles& names, const std::function<void()>& unit) {
  RunFiles unchanged = names;
  return guarded(context, unchanged, unit);
}

void end_run(Outcome outcome) { throw RunEnd{outcome}; }

void stop_if_deferred(RunContext& context) {
  if (!context.deferred_stop) return;
  const DeferredStop stop = *context.deferred_stop;
  context.deferred_stop.reset();
  stop_with_message(context, stop.message, stop.file, stop.cause, CursorAfterStop::below_cause);
}

void tell_cause(RunContext& context, const Text& message, const Text& file_name,
                const Text& cause, Outcome outcome) {
  Console& console = context.console;
  const int row = free_row_below_panel(context);
  show_cause(console, row, cause);
  context.told_message = message;
  context.told_cause = cause;
  if (outcome != Outcome::failed) return;
  Text subject = message;
  if (!file_name.empty()) subject += (subject.empty() ? "" : " ") + upper_case(file_name);
  report_line(console, subject.empty() ? cause : subject + ": " + cause);
}

void stop_with_message(RunContext& context, const Text& message, const Text& file_name,
                       const Text& cause, CursorAfterStop cursor, Outcome outcome) {
  // Taken before the panel's lines move the cursor.
  const int cause_row = free_row_below_panel(context);
  Console& console = context.console;
  show_status(console, message);
  show_file(console, file_name);
  const int file_line_row = console.row, file_line_column = console.column;
  close_all(context.files);
  locate(console, cause_row, 1);
  tell_cause(context, message, file_name, cause, outcome);
  // The panel's places: the end of the program puts the shell's prompt
  // below the last row written all the same.
  const int row = context.panel_bottom_row;
  if (cursor == CursorAfterStop::row6_column11) locate(console, row, 11);
  if (cursor == CursorAfterStop::row6_column1) locate(console, row, 1);
  if (cursor == CursorAfterStop::not_moved) locate(console, file_line_row, file_line_column);
  end_run(outcome);
}

}  // namespace kestrin
