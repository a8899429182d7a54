// The first four lines of a Screen file: where a new entry goes, and how
// many lines the header, one entry and the footer have.
#pragma once

#include "files/files.h"
#include "text/text.h"

namespace kestrin {

struct ScreenHead {
  Text placement;  // "TOP" or "BOT", consulted when UP is 2
  float header = 0;
  float entry = 0;
  float footer = 0;
};

// Lines 1 to 4 from where the file stands; a line that is not a number
// counts 0.
ScreenHead read_screen_head(FileTable& files, FileId screen);
// None of the three counts may be 0.
bool counts_are_correct(const ScreenHead& head);
// What the check of the counts found, naming the Screen file.
Text head_cause(const Text& screen_file_name, const ScreenHead& head);

}  // namespace kestrin
