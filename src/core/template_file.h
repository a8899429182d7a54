// Opening a template the sysop writes (the configuration, a Screen or a
// Format file), which may be written in UTF-8 and is read as code page 437,
// the character set the bulletin goes to callers in.
#pragma once

#include "core/run_context.h"

namespace kestrin {

// A UTF-8 template holding a character that code page 437 lacks stops the
// run with a sentence that names the line, and the file on the file line.
FileId open_template(RunContext& context, const Text& name);

// That stop's sentence and cause for the template open as `file`; no
// sentence when it holds no such character.
struct LackingCharacter {
  Text sentence;
  Text cause;
};
LackingCharacter lacking_character_of(FileTable& files, FileId file, const Text& name);

}  // namespace kestrin
