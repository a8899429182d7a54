#include "core/traps.h"

#include "common/error.h"
#include "common/number.h"
#include "core/messages.h"
#include "core/panel.h"

namespace kestrin {

namespace {

enum class Handling { went_on, retry };

void show_error_number(Console& console, const RunError& error) {
  put_text(console, display_form(static_cast<long>(error.number)));
  put_line_break(console);
}

// The one place where a failure becomes what the armed trap does.
Handling handle_failure(RunContext& context, const RunError& error) {
  switch (context.trap) {
    case Trap::config:
      stop_with_message(context, msg::config_missing, context.config_file_name);
    case Trap::data_file:
      stop_with_message(context, msg::bad_data_file, context.data_file_name);
    case Trap::log:
      stop_with_message(context, msg::log_missing, context.log_file_name);
    case Trap::screen:
      stop_with_message(context, msg::screen_missing, context.screen_file_name);
    case Trap::last_user:
      stop_with_message(context, msg::last_user_unreadable, context.last_user_file_name);
    case Trap::output:
      stop_with_message(context, msg::cannot_create_output, context.output_file_name);
    case Trap::screen_lines:
      stop_with_message(context, msg::screen_lines, context.screen_file_name);
    case Trap::reset_step:
      close_all(context.files);
      return Handling::went_on;
    case Trap::control_file:
      // A missing control file is no error, but a FIFO or a device in its
      // place is a fault of the setup that must not pass unseen.
      if (error.number == err::device_unavailable) {
        stop_with_message(context, msg::control_not_regular, context.control_file_name);
      }
      close_all(context.files);
      context.control_file_name = "(bad()ks.(x)";
      return Handling::went_on;
    case Trap::missing_output:
    case Trap::old_bulletin:
      // Only a bulletin that is not there starts afresh: going on after any
      // other failure would empty a bulletin that holds the day's callers.
      if (error.number != err::file_not_found) {
        stop_with_message(context, msg::cannot_create_output, context.output_file_name);
      }
      return Handling::went_on;
    case Trap::new_day:
      show_error_number(context.console, error);
      return Handling::went_on;
    case Trap::new_day_rewrite:
      // The rewrite is not tried again: a second failure would repeat forever.
      show_error_number(context.console, error);
      close_all(context.files);
      end_run(Outcome::failed);
    case Trap::format:
      close(context.files, context.format_file);
      context.format_file = no_file;
      if (context.format_file_name == "kestrin.for") {
        stop_with_message(context, msg::bad_format_file, context.format_file_name);
      }
      context.format_file_name = "kestrin.for";
      return Handling::retry;
    case Trap::none:
      break;
  }
  throw error;  // no trap: the entry reports it
}

}  // namespace

int exit_status_of(Outcome outcome) { return outcome == Outcome::failed ? 1 : 0; }

void arm(RunContext& context, Trap trap) { context.trap = trap; }

bool guarded(RunContext& context, const std::function<void()>& unit) {
  for (;;) {
    try {
      unit();
      return true;
    } catch (const RunError& error) {
      if (handle_failure(context, error) == Handling::went_on) return false;
    }
  }
}

void end_run(Outcome outcome) { throw RunEnd{outcome}; }

void stop_with_message(RunContext& context, const Text& message, const Text& file_name,
                       CursorAfterStop cursor, Outcome outcome) {
  show_status(context.console, message);
  show_file(context.console, file_name);
  close_all(context.files);
  const int row = context.panel_bottom_row;
  if (cursor == CursorAfterStop::row6_column11) locate(context.console, row, 11);
  if (cursor == CursorAfterStop::row6_column1) locate(context.console, row, 1);
  end_run(outcome);
}

}  // namespace kestrin
