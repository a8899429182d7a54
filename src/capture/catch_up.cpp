#include "capture/catch_up.h"

#include <algorithm>

#include "capture/last_session.h"
#include "capture/log_search.h"
#include "capture/session_task.h"
#include "core/listing_memory.h"
#include "files/file_names.h"
#include "files/record_access.h"
#include "text/checksum.h"

namespace kestrin {

namespace {

// "+ 14 Mar 17:58:03" before " MAX  Begin, ".
constexpr long head_length = 17;
constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Whether the session start line at the position was written on the run's
// day. A line whose date cannot be read counts as the run's: a call is
// never passed over on a guess.
bool of_the_run_day(RunContext& context, FileTable& files, FileId log, long start) {
  if (start <= head_length) return true;
  seek_byte(files, log, start - head_length);
  const Text head = read_block(files, log, head_length);
  const ClockReading& today = run_started(context);
  // A day of one digit may follow a blank; one that is no number is no
  // date that can be read, and passes nothing over.
  const Text day = head[2] == ' ' ? head.substr(3, 1) : head.substr(2, 2);
  const Text month = head.substr(5, 3);
  if (!is_digits(day, 2)) return true;
  if (std::stoi(day) != today.day) return false;
  const auto known = std::find(std::begin(month_names), std::end(month_names), month);
  // A translated board writes other month names: the day alone tells then.
  if (known == std::end(month_names)) return true;
  return known - std::begin(month_names) + 1 == today.month;
}

// The sessions after the known one, passed over where they must be.
CatchUp sessions_after(RunContext& context, FileId log, const std::vector<long>& starts,
                       int own_task, long last_start) {
  FileTable& files = context.files;
  CatchUp catch_up;
  std::vector<long> own;
  bool shared = false;
  for (const long start : starts) {
    if (task_at(files, log, start) == own_task) {
      own.push_back(start);
    } else {
      shared = true;
    }
  }
  for (std::size_t n = 0; n < own.size(); ++n) {
    const long next = n + 1 < own.size() ? own[n + 1] : last_start;
    if (shared) {
      ++catch_up.other_nodes;
    } else if (!of_the_run_day(context, files, log, own[n])) {
      ++catch_up.earlier_days;
    } else {
      catch_up.sessions.push_back({own[n], next});
    }
  }
  return catch_up;
}

}  // namespace

CatchUp sessions_to_catch_up(RunContext& context, const RunFiles& names,
                             const ListingMemory& memory, int task, FileId log,
                             long last_start) {
  FileTable& files = context.files;
  const Text log_key = checksum_text(canonical_path_in(files, names.log_file_name));
  const SessionMark* known = last_examined(memory, log_key, task);
  if (known == nullptr || known->position >= last_start) return {};
  // Its length now: Maximus may have written on since the scan took it.
  const long length = file_length(files, log);
  CatchUp catch_up;
  if (known->position < length &&
      mark_of_session(files, names.log_file_name, log, length, known->position).line ==
          known->line) {
    const int own_task = task != any_task ? task : task_at(files, log, last_start);
    const std::vector<long> starts =
        session_starts_between(files, log, known->position + 1, last_start);
    catch_up = sessions_after(context, log, starts, own_task, last_start);
  }
  return catch_up;
}

Text passed_over_note(const CatchUp& catch_up, const RunFiles& names) {
  // The verb agrees with the count: "1 session ... was", "2 sessions ... were".
  const auto sessions = [](int n) {
    return std::to_string(n) + (n == 1 ? " session" : " sessions");
  };
  const auto were = [](int n) { return n == 1 ? Text(" was") : Text(" were"); };
  // Looked up only for a note that names it.
  const auto log = [&names] { return path_on_disk(names.log_file_name); };
  if (catch_up.other_nodes > 0) {
    return sessions(catch_up.other_nodes) + " of " + log() + " since the last one examined" +
           were(catch_up.other_nodes) +
           " not listed: other nodes write that log too, and only the last caller is known for "
           "sure (one log per node lists them all)";
  }
  if (catch_up.earlier_days > 0) {
    return sessions(catch_up.earlier_days) + " of " + log() +
           " since the last one examined began on an earlier day and" +
           were(catch_up.earlier_days) + " not listed";
  }
  return {};
}

}  // namespace kestrin
