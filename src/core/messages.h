// The program's own sentences for the status line.
#pragma once

namespace kestrin::msg {

inline constexpr const char* config_missing = "Can't find configuration file.";
inline constexpr const char* bad_data_file = "Bad data file specified.";
inline constexpr const char* log_missing = "Can't find the log file; path or filename is incorrect.";
inline constexpr const char* screen_missing = "The Screen file does not exist.";
inline constexpr const char* last_user_unreadable = "Can't read last user file.";
inline constexpr const char* vetoed = "User's privilege level is too high or too low.";
inline constexpr const char* control_not_regular = "The control file is not a regular file.";
inline constexpr const char* cannot_create_output = "Can't create output file.";
inline constexpr const char* statement_count =
    "The configuration file does not have the right amount of statements.";
inline constexpr const char* bad_format_file =
    "The Format file does not exist or is not in the correct format.";
inline constexpr const char* screen_lines =
    "Not enough lines in Screen file, check lines 2, 3, and 4.";
inline constexpr const char* screen_head = "The first three lines in the Screen file are not correct.";
inline constexpr const char* prefix_bracket =
    "A '[-' command in the Screen file does not have a closing bracket.";
inline constexpr const char* suffix_bracket =
    "A '[+' command in the Screen file does not have a closing bracket.";
inline constexpr const char* fill_bracket =
    "A '[=' command in the Screen file does not have a closing bracket.";
// Within "Line 12 holds a character that code page 437 lacks (U+2192).".
inline constexpr const char* lacking_character = "holds a character that code page 437 lacks";
inline constexpr const char* no_session = "No user has logged onto your system.";
inline constexpr const char* no_caller = "No user name available or all users in EX list.";
inline constexpr const char* not_logged_on = "The last caller did not log on.";
inline constexpr const char* not_compiled = "The bulletin was not compiled.";
inline constexpr const char* cannot_keep_bulletin = "Can't keep the bulletin of the day before.";
inline constexpr const char* cannot_write_history = "Can't write the history file.";
inline constexpr const char* bad_keep_days = "The KD statement must give a number from 1 to 9.";

inline constexpr const char* listed_already = "The last call in the log is listed already.";
inline constexpr const char* check_completed = "Check completed: a run would list this call.";
inline constexpr const char* day_begun = "The day has begun already.";

inline constexpr const char* lock_busy = "Another run of KESTRIN is busy here; gave up waiting.";
inline constexpr const char* lock_unavailable = "Can't lock the directory of the data file.";

inline constexpr const char* reading_configuration = "Reading configuration...";
inline constexpr const char* reading_log = "Reading log file...";
inline constexpr const char* creating_output = "Creating output file...";
inline constexpr const char* compiling = "Compiling...";
inline constexpr const char* all_reset = "All variables reset.";
inline constexpr const char* help_screen = "Help screen.";
inline constexpr const char* job_completed = "Job completed in";

}  // namespace kestrin::msg
