/*
 * Opens a template and checks its coding at once, so a character without a code page 437 form ends
 * the run before the caller gets the file. lacking_character_of only builds the texts.
 */
#include "core/template_file.h"

#include <cstdio>
#include <string>

#include "core/messages.h"
#include "core/traps.h"
#include "files/file_names.h"
#include "files/text_input.h"

namespace kestrin {

LackingCharacter lacking_character_of(FileTable& files, FileId file, const Text& name) {
  const TemplateCoding coding = coding_of(files, file);
  if (coding.lacking_line == 0) return {};
  char code[16];
  // At least four digits, so 0x41 gives "U+0041"; longer codes keep all theirs.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(coding.lacking));
  const Text line = std::to_string(coding.lacking_line);
  // "Line 12 holds a character that code page 437 lacks (U+2192)."
  return {"Line " + line + " " + msg::lacking_character + " (" + code + ").",
          "read line " + line + " of " + path_on_disk(name) + ": the file is UTF-8, and " + code +
              " has no code page 437 form"};
}

FileId open_template(RunContext& context, const Text& name) {
  const FileId file = open_template_input(context.files, name);
  const LackingCharacter lacking = lacking_character_of(context.files, file, name);
  if (!lacking.sentence.empty()) stop_with_message(context, lacking.sentence, name, lacking.cause);
  return file;
}

}  // namespace kestrin
