// Reading text files line by line, through a window of the file so that a
// file of any size is read in pieces: CR LF, a CR alone and an LF alone each
// end one line (so LF CR ends two), bytes 0 are dropped, a byte 26 ends the
// file. at_end also answers for record
// files and binary access.
#pragma once

#include "files/files.h"

namespace kestrin {

struct OpenFile;

// Text input of a template the sysop writes (the configuration, a Screen or
// a Format file), surveyed whole when it is opened: a UTF-8 file (see
// text_coding.h) is read as the code page 437 bytes of its characters, a
// byte order mark at its start dropped; any other file byte for byte. A file
// that fits the reading window is read from the disk once for both.
FileId open_template_input(FileTable& files, const Text& name);

struct TemplateCoding {
  bool utf8 = false;
  // Of a UTF-8 file: the first line holding a character that code page 437
  // lacks (0 for none), and that character, which reads as "?".
  long lacking_line = 0;
  char32_t lacking = 0;
};
TemplateCoding coding_of(FileTable& files, FileId f);

// The next line; 62 at the end of the file.
Text read_line(FileTable& files, FileId f);
// The next line, as read_line gives it, put onto the end of `text`, which a
// failure leaves as it was; skip_line only passes over it. Both fail as
// read_line does and ask the seam as it does.
void append_line(FileTable& files, FileId f, Text& text);
void skip_line(FileTable& files, FileId f);
// skip_line for every line left, while at_end says there is one; how many
// lines there were.
double count_lines(FileTable& files, FileId f);
// Whole lines at the reading position of a text that is not decoded, up to
// `most` and within the window read, that read_line would give back as they
// are: each ends in CR LF and holds no other byte below 32 nor more than a
// text's bytes. Their bytes, CR LF and all, go onto `into` (nullptr: passed
// over); how many they were. Only while the seam asks nothing
// (takes_lines_in_runs): each line then asks it on its own.
long take_plain_lines(OpenFile& file, Text* into, long most);
bool takes_lines_in_runs(const FileTable& files);
// Back to the first line, as if the file were opened anew: what was read of
// it is read again from the reading window where that still holds it.
void rewind_text_input(FileTable& files, FileId f);
// The file's length in bytes, as the seam's length operation.
long text_input_length(FileTable& files, FileId f);
// How many lines of the text input file read_line has given, so that a
// check can name the line it found wrong.
long lines_read(FileTable& files, FileId f);
// Text input: no byte left, or the next is 26. Record files and binary
// access: the last read found fewer bytes than it asked for.
bool at_end(FileTable& files, FileId f);

}  // namespace kestrin
