#include "core/traps.h"

#include "common/error.h"
#include "common/number.h"
#include "core/messages.h"
#include "core/panel.h"

namespace kestrin {

namespace {

enum class Handling { went_on, retry };

// The one place where a failure becomes what the armed trap does.
Handling handle_failure(Run& run, const RunError& error) {
  switch (run.trap) {
    case Trap::config:
      stop_with_message(run, msg::config_missing, run.config_file_name);
    case Trap::data_file:
      stop_with_message(run, msg::bad_data_file, run.data_file_name);
    case Trap::log:
      stop_with_message(run, msg::log_missing, run.log_file_name);
    case Trap::screen:
      stop_with_message(run, msg::screen_missing, run.screen_file_name);
    case Trap::last_user:
      stop_with_message(run, msg::last_user_unreadable, run.settings.lu);
    case Trap::output:
      stop_with_message(run, msg::cannot_create_output, run.output_file_name);
    case Trap::screen_lines:
      stop_with_message(run, msg::screen_lines, run.screen_file_name);
    case Trap::reset_step:
      close_all(run.files);
      return Handling::went_on;
    case Trap::control_file:
      close_all(run.files);
      run.control_file_name = "(bad()ks.(x)";
      return Handling::went_on;
    case Trap::missing_output:
    case Trap::old_bulletin:
      // Only a bulletin that is not there starts afresh: going on after any
      // other failure would empty a bulletin that holds the day's callers.
      if (error.number != err::file_not_found) {
        stop_with_message(run, msg::cannot_create_output, run.output_file_name);
      }
      return Handling::went_on;
    case Trap::new_day:
      put_text(run.console, display_form(static_cast<long>(error.number)));
      put_line_break(run.console);
      return Handling::went_on;
    case Trap::new_day_rewrite:
      // The rewrite is not tried again: a second failure would repeat forever.
      put_text(run.console, display_form(static_cast<long>(error.number)));
      put_line_break(run.console);
      close_all(run.files);
      end_run(1);
    case Trap::format:
      close(run.files, run.format_file);
      run.format_file = no_file;
      if (run.format_file_name == "kestrin.for") {
        stop_with_message(run, msg::bad_format_file, run.format_file_name);
      }
      run.format_file_name = "kestrin.for";
      return Handling::retry;
    case Trap::none:
      break;
  }
  throw error;  // no trap: the entry reports it
}

}  // namespace

void arm(Run& run, Trap trap) { run.trap = trap; }

bool guarded(Run& run, const std::function<void()>& unit) {
  for (;;) {
    try {
      unit();
      return true;
    } catch (const RunError& error) {
      if (handle_failure(run, error) == Handling::went_on) return false;
    }
  }
}

int exit_status_of(const Text& message) {
  const bool nobody_by_design =
      message == msg::no_session || message == msg::no_caller || message == msg::vetoed;
  return nobody_by_design ? 0 : 1;
}

void end_run(int status) { throw RunEnd{status}; }

void stop_with_message(Run& run, const Text& message, const Text& file_name,
                       CursorAfterStop cursor) {
  show_status(run.console, message);
  show_file(run.console, file_name);
  close_all(run.files);
  if (cursor == CursorAfterStop::row6_column11) locate(run.console, run.panel_bottom_row, 11);
  if (cursor == CursorAfterStop::row6_column1) locate(run.console, run.panel_bottom_row, 1);
  end_run(exit_status_of(message));
}

}  // namespace kestrin
