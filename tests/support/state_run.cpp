/*
 * Writes an installation, takes a run through its steps one by one, and reads back what they leave
 * on the console and in record files. The steps work on one Run, where later ones find what
 * earlier ones stored. run_step turns a RunEnd into an exit status; scan_as_a_run catches none, so
 * its caller meets the exception.
 */
#include "support/state_run.h"

#include "bulletin/finish_run.h"
#include "capture/control_file.h"
#include "capture/date_time_text.h"
#include "capture/exclusion_list.h"
#include "capture/last_user.h"
#include "capture/log_scan.h"
#include "core/bulletin_day.h"
#include "core/configuration.h"
#include "core/data_file.h"
#include "core/reset.h"
#include "core/traps.h"

namespace kestrin::testing {

void install(const ScratchDir& dir, const Installation& setup) {
  std::string config =
      crlf_lines({"-MCmecca", "-LU" + setup.lu, "-NDnode 1", "-UP1", "-BBBoard", "-DT" + setup.dt,
                  "-LG" + setup.lg, "-OU" + setup.ou, "-CF" + setup.cf});
  for (const std::string& screen : setup.screens) {
    config += "-SC" + screen + "\r\n";
    dir.write(screen + ".scr", crlf_lines({"TOP", "1", "1", "1", "[NME10120]"}));
  }
  for (const std::string& name : setup.excluded) config += "-EX" + name + "\r\n";
  for (const std::string& format : setup.formats) {
    config += "-FM" + format + "\r\n";
    std::string lines = crlf_lines({" %1:%3%5", "am", "pm"});
    for (int month = 1; month <= 12; ++month) {
      lines += format + " month " + std::to_string(month) + " %2/%1/%4\r\n";
    }
    dir.write(format + ".for", lines);
  }
  dir.write("kestrin.cfg", config);
  dir.write(setup.lu, "");  // Maximus's, which a run only reads: no caller's name
}

// The clock reads t.now at each call, so a test can move the time during the run; t must outlive
// the run.
std::unique_ptr<Run> next_run(TestRun& t) {
  return std::make_unique<Run>(
      t.console, t.files, [&t] { return t.now; }, "");
}

void scan_as_a_run(Run& run, LogScan& scan) {
  guarded(run.context, run.names, [&] {
    // A copy from before the scan, which may change the list: the comparison below tells
    // finish_listing_nobody whether it did.
    const std::vector<SessionMark> known = run.variables.listing.sessions;
    const ScanResult result = scan_log(scan);
    if (result.last.listed || !result.caught_up.empty()) return;
    finish_listing_nobody(run.context, run.settings, run.names, run.variables, run.call,
                          run.variables.listing.sessions != known);
    stop_with_message(run.context, result.last.message, run.names.log_file_name,
                      result.last.cause, result.last.cursor, Outcome::nobody_listed);
  });
}

int run_step(Run& run, const std::function<void()>& phase) {
  try {
    guarded(run.context, run.names, phase);
  } catch (const RunEnd& end) {
    return exit_status_of(end.outcome);
  }
  return -1;
}

// The position in the array gives the step's number, from 4 for the configuration to 15 for the
// date text, so a step added or moved renumbers those after it. The order matters: the exclusion
// check, for one, needs the caller's name that read_last_user stores.
int run_to_date_text(Run& run) {
  RunContext& context = run.context;
  RunFiles& names = run.names;
  const std::function<void()> steps[] = {
      [&] {
        read_configuration(context, run.settings, names);
        write_list_files(context, run.settings, names);
      },
      [&] {
        if (run.reset_requested) {
          open_data_file_for_reset(context, run.settings, names);
        } else {
          load_variables(context, run.settings, names, run.variables);
        }
      },
      [&] { reset_variables(context, run.settings, names, run.variables); },
      [&] { check_screen_file(context, names); },
      [&] { read_last_user(context, names, run.call); },
      [&] {
        run.eligibility.caller_excluded =
            check_exclusion_list(context, run.settings, run.call.caller_name);
      },
      [&] { read_control_file(context, run.settings, names, run.eligibility); },
      [&] { drop_output_on_screen_change(context, run.settings, names, run.variables); },
      [&] { check_statement_count(context, run.settings, names); },
      [&] { ensure_output_file(context, run.settings, names, run.variables); },
      [&] { check_new_day(context, run.settings, names, run.variables); },
      [&] { run.call.date = make_date_text(context, names); },
  };
  constexpr int reset_step = 6;
  int number = 4;
  for (const auto& phase : steps) {
    // The number advances for a skipped step too: without a reset, step 6 is passed over and the
    // screen file check is still step 7.
    run.step = number++;
    if (run.step == reset_step && !run.reset_requested) continue;
    const int status = run_step(run, phase);
    if (status != -1) return status;
    // A reset step that returns normally still ends the run here, so steps 7 to 15 never follow a
    // reset.
    if (run.step == reset_step) return exit_status_of(Outcome::completed);
  }
  return -1;
}

// A record takes 128 bytes: the text's length in two bytes, low byte first, then the text. A
// second text "AB" puts 02 00 41 42 at offset 128. A text must fit in 126 bytes, or the next
// record overwrites its end.
std::string record_file_bytes(const std::vector<std::string>& texts, std::string before) {
  for (size_t n = 0; n < texts.size(); ++n) {
    const size_t offset = n * 128;
    const std::string record = std::string{static_cast<char>(texts[n].size() & 0xFF),
                                           static_cast<char>(texts[n].size() >> 8)} +
                               texts[n];
    // Grows only to the end of this record's text, so one text "AB" over nothing gives 4 bytes,
    // not 128. Bytes already there beyond a shorter text stay as they were.
    if (before.size() < offset + record.size()) before.resize(offset + record.size(), '\0');
    before.replace(offset, record.size(), record);
  }
  return before;
}

std::vector<std::string> record_texts(const std::string& bytes, int count) {
  std::vector<std::string> texts;
  for (int n = 0; n < count; ++n) {
    const size_t offset = static_cast<size_t>(n) * 128;
    // A record without both its length bytes gives an empty text, so the result has `count`
    // entries however short the file is.
    if (offset + 2 > bytes.size()) {
      texts.emplace_back();
      continue;
    }
    // The casts keep bytes from 0x80 up from turning negative: C8 00 is 200. A length that reaches
    // past the end of the bytes gives a text cut there.
    const size_t length = static_cast<unsigned char>(bytes[offset]) +
                          256 * static_cast<unsigned char>(bytes[offset + 1]);
    texts.push_back(bytes.substr(offset + 2, length));
  }
  return texts;
}

namespace {

std::string report_line(const Console& c, int row) {
  const std::string text = row_text(c, row);
  // substr throws when it starts past the end of the text, so short rows are answered first. For a
  // report of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves it
  // empty.
  if (text.size() <= 10) return "";
  const std::string report = text.substr(10, 69);
  return report.substr(0, report.find_last_not_of(' ') + 1);
}

}  // namespace

std::string status_line(const Console& c) { return report_line(c, 3); }
std::string file_line(const Console& c) { return report_line(c, 4); }

std::string below_panel(const Console& c) {
  std::string text;
  for (int row = 6; row <= screen_rows; ++row) {
    const std::string line = row_text(c, row);
    if (!line.empty()) text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

std::string end_of_run(const Console& c, int status) {
  std::string end = "exit " + std::to_string(status) + ", \"" + status_line(c) + "\"";
  for (int row = 6; row <= 8; ++row) {
    const std::string text = row_text(c, row);
    if (text.find_first_not_of(' ') != std::string::npos) end += " " + text;
  }
  return end;
}

}  // namespace kestrin::testing
