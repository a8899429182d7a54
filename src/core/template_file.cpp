#include "core/template_file.h"

#include <cstdio>
#include <string>

#include "core/messages.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/text_input.h"

namespace kestrin {

namespace {

// "Line 12 holds a character that code page 437 lacks (U+2192)."
Text lacking_sentence(long line, char32_t character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  return "Line " + std::to_string(line) + " " + msg::lacking_character + " (" + code + ").";
}

}  // namespace

FileId open_template(RunContext& context, const Text& name) {
  const FileId file = open_template_input(context.files, name);
  const TemplateCoding coding = coding_of(context.files, file);
  if (coding.lacking_line != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(coding.lacking));
    const Text cause = "read line " + std::to_string(coding.lacking_line) + " of " +
                       path_on_disk(name) + ": the file is UTF-8, and " + code +
                       " has no code page 437 form";
    stop_with_message(context, lacking_sentence(coding.lacking_line, coding.lacking), name, cause);
  }
  return file;
}

}  // namespace kestrin
