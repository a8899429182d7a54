// The program's own sentences for the status line, and the words of the
// sentences it composes. The message table gives each its name and its
// text; the msg:: constants, msg::all and msg::count follow from it.
#pragma once

#include <string_view>

// clang-format off
#define KESTRIN_MESSAGES(MESSAGE) \
  MESSAGE(config_missing, "Can't find configuration file.") \
  MESSAGE(bad_data_file, "Bad data file specified.") \
  MESSAGE(log_missing, "Can't find the log file; path or filename is incorrect.") \
  MESSAGE(screen_missing, "The Screen file does not exist.") \
  MESSAGE(last_user_unreadable, "Can't read last user file.") \
  MESSAGE(vetoed, "User's privilege level is too high or too low.") \
  MESSAGE(control_not_regular, "The control file is not a regular file.") \
  MESSAGE(cannot_create_output, "Can't create output file.") \
  MESSAGE(cannot_write_bulletin, "Can't write the bulletin.") \
  MESSAGE(cannot_write_lists, "Can't write the list files.") \
  MESSAGE(cannot_use_up_control, "Can't use up the control file.") \
  MESSAGE(statement_count, "The configuration file does not have the right amount of statements.") \
  MESSAGE(bad_format_file, "The Format file does not exist or is not in the correct format.") \
  MESSAGE(screen_lines, "Not enough lines in Screen file, check lines 2, 3, and 4.") \
  MESSAGE(screen_head, "The first three lines in the Screen file are not correct.") \
  MESSAGE(prefix_bracket, "A '[-' command in the Screen file does not have a closing bracket.") \
  MESSAGE(suffix_bracket, "A '[+' command in the Screen file does not have a closing bracket.") \
  MESSAGE(fill_bracket, "A '[=' command in the Screen file does not have a closing bracket.") \
  /* Within "Line 12 holds a character that code page 437 lacks (U+2192).". */ \
  MESSAGE(lacking_character, "holds a character that code page 437 lacks") \
  MESSAGE(no_session, "No user has logged onto your system.") \
  MESSAGE(no_caller, "No user name available or all users in EX list.") \
  MESSAGE(not_logged_on, "The last caller did not log on.") \
  MESSAGE(not_compiled, "The bulletin was not compiled.") \
  MESSAGE(cannot_keep_bulletin, "Can't keep the bulletin of the day before.") \
  MESSAGE(cannot_write_history, "Can't write the history file.") \
  MESSAGE(bad_keep_days, "The KD statement must give a number from 1 to 9.") \
  /* Within "Line 8: -OU names a directory, not a file.". */ \
  MESSAGE(unknown_statement, "is no statement KESTRIN knows") \
  MESSAGE(statement_twice, "is given twice, and only one can count") \
  MESSAGE(names_directory, "names a directory, not a file") \
  MESSAGE(no_such_directory, "names a file in a directory that does not exist") \
  MESSAGE(listed_already, "The last call in the log is listed already.") \
  MESSAGE(check_completed, "Check completed: a run would list this call.") \
  MESSAGE(check_found_errors, "Check found errors: live runs would fail.") \
  MESSAGE(day_begun, "The day has begun already.") \
  MESSAGE(lock_busy, "Another run of KESTRIN is busy here; gave up waiting.") \
  MESSAGE(lock_unavailable, "Can't lock the directory of the data file.") \
  MESSAGE(reading_configuration, "Reading configuration...") \
  MESSAGE(reading_log, "Reading log file...") \
  MESSAGE(creating_output, "Creating output file...") \
  MESSAGE(compiling, "Compiling...") \
  MESSAGE(all_reset, "All variables reset.") \
  MESSAGE(help_screen, "Help screen.") \
  MESSAGE(job_completed, "Job completed in")
// clang-format on

namespace kestrin::msg {

#define KESTRIN_MESSAGE_TEXT(name, text) inline constexpr const char* name = text;
KESTRIN_MESSAGES(KESTRIN_MESSAGE_TEXT)
#undef KESTRIN_MESSAGE_TEXT

#define KESTRIN_MESSAGE_IN_ALL(name, text) text,
inline constexpr const char* all[] = {KESTRIN_MESSAGES(KESTRIN_MESSAGE_IN_ALL)};
#undef KESTRIN_MESSAGE_IN_ALL

inline constexpr int count = static_cast<int>(sizeof all / sizeof all[0]);

// Whether two sentences are one: by their words, as a sentence taken in one
// file need not stand at the same address as in another.
inline bool same(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::string_view(a) == b;
}

}  // namespace kestrin::msg
