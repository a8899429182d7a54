// The records of one run: the settings, the names of the run's files, the
// KESTRIN variables, whether the caller may be listed and the values of the
// last call. Each phase is handed the records it reads and writes, beside
// the run's context.
#pragma once

#include <cstdint>
#include <vector>

#include "files/file_stamp.h"
#include "files/files.h"
#include "text/text.h"

namespace kestrin {

// A statement of the configuration as it was read: its key (in capitals),
// its value as stored, and its line.
struct GivenStatement {
  Text key;
  Text value;
  long line = 0;
};

// The run-wide settings: the values of the configuration's statements,
// named by their key (those that name a file of the run, LG, LU and HI, are
// in RunFiles), how many statements it counted, and the node the run is for.
struct Settings {
  Text mc, nd, bb, dt, ou, cf;
  float up = 0;
  int keep_days = 0;  // the KD value: how many days' bulletins are kept, 0 for none
  int statement_count = 0;
  // Every statement, in the configuration's order: the lists' values for
  // their list files, the keys given for the count's check and the defaults.
  std::vector<GivenStatement> given;
  int screen_count = 0;
  int format_count = 0;
  int exclusion_count = 0;

  // The node (Maximus's task) the run is for: given with -NODE, else the
  // task of the log's last session where a name of the configuration needs
  // it; -1 while it is not known.
  int node = -1;
  bool node_given = false;
};

// The names of the run's files, as the command line, the configuration, the
// rotation and the traps set them; the phases open the files by them, and
// the traps name them in their stops. Also the Format file while the time
// text holds it open, which its trap closes before falling back.
struct RunFiles {
  Text config_file_name = "kestrin.cfg";
  Text log_file_name = "c:\\max\\max.log";  // LG
  Text data_file_name = "kestrin.dat";      // from DT
  Text last_user_file_name;                 // LU
  Text output_file_name;                    // OU.mec, the bulletin
  Text compiled_file_name;                  // OU.bbs
  Text screen_file_name;                    // the day's, from the rotation
  Text format_file_name;                    // the day's, from the rotation
  Text control_file_name;                   // CF, or the control trap's stand-in
  Text history_file_name;                   // HI; empty without one
  FileId format_file = no_file;             // the Format file while the time text holds it open
  Text format_fallback_cause;  // why the configured Format file gave way to the default
  Text format_fallback_from;   // that configured Format file
};

// The six daily totals, in the order of the data file, with the number texts
// they were last read or saved as.
struct DailyTotals {
  float kilobytes_downloaded = 0;
  float kilobytes_uploaded = 0;
  float files_downloaded = 0;
  float files_uploaded = 0;
  float messages = 0;
  float minutes = 0;
  Text kilobytes_downloaded_text;
  Text kilobytes_uploaded_text;
  Text files_downloaded_text;
  Text files_uploaded_text;
  Text messages_text;
  Text minutes_text;
};

// The largest task Maximus numbers (two hexadecimal digits in file names).
constexpr int most_task = 255;

// What tells one session of a log from every other: the log (a checksum of
// its path), where its session start marker begins (from 1) and a checksum
// of the line that holds the marker; and the task (the node) that line
// names, so that nodes sharing one log each have their own last session.
// A mark an older version saved knows no task (-1). Whether the session
// was listed, or examined and found to list nobody (a caller refused at
// logon, one that EX excludes).
struct SessionMark {
  Text log;
  long position = 0;
  Text line;
  int task = -1;
  bool listed = true;
  bool operator==(const SessionMark&) const = default;
};

// What the data file keeps after its ten records so that a call is counted
// and listed once: for each log, the session of it examined last (several
// nodes with logs of their own share one data file); and what the run that
// listed it had still to do once the listing was saved (the bulletin's
// replacement, one text each), which the next run finishes should that run
// have ended first.
struct ListingMemory {
  std::vector<SessionMark> sessions;  // the most recently listed first
  std::vector<Text> effects;
};

// The KESTRIN variables, kept in the data file from run to run.
struct Variables {
  Text last_run_date;
  Text last_screen_file;
  Text screen_index;
  Text format_index;
  DailyTotals totals;
  ListingMemory listing;
  // Not saved: the data file as the run found it, which its commit holds
  // it to (another program's change in between voids the run's plan).
  FileStamp data_file_stamp;
  // Not saved either: the run has kept the bulletins of the day before (KD), or
  // finished keeping them.
  bool days_kept = false;
  // Not saved either: the run's plan has begun the day (a new day, or a
  // bulletin started afresh), which it completes however many calls it
  // lists; and the history's notes that an earlier run left and that could
  // not be carried out yet, which the run's commit notes again.
  bool day_begun = false;
  std::vector<Text> history_left;
};

// Whether the caller may be listed: the exclusion list's answer and the
// control file's two lines.
struct Eligibility {
  bool caller_excluded = false;
  Text control_speed;
  Text control_veto;
};

// The values of the last call. The token table (bulletin/token_values.cpp)
// tells which token shows each.
struct CallValues {
  // From the last user file.
  Text caller_name;
  Text city;
  // Also from it, shown by no token of their own: the alias, which a
  // sign-off line gives in place of the name on alias boards, and the
  // connect speed of the call (empty when the record holds none).
  Text record_alias;
  Text record_speed;
  // From the lines of the session in the log.
  Text speed;
  Text user_number;
  Text alias;  // the caller's name as the sign-off line gives it
  Text calls;  // how many times the caller has called
  Text minutes;
  std::int32_t messages = 0;
  float files_downloaded = 0;
  float files_uploaded = 0;
  std::int32_t kilobytes_downloaded = 0;
  std::int32_t kilobytes_uploaded = 0;
  // Shaped by the Format file.
  Text logon_time;
  Text logoff_time;
  // As the log gives them, hh:mm:ss.
  Text log_logon_time;
  Text log_logoff_time;
  Text date;  // of the run
  // Counted by the rebuild: the entries of the new bulletin, its own included.
  Text bulletin_entries;
};

// A call a run lists before the last one (a session of the catch-up), with
// the day's totals as they stood once it was counted, as the bulletin's
// entry for it shows them.
struct CaughtUpCall {
  CallValues call;
  DailyTotals totals;
};

}  // namespace kestrin
