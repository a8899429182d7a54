/*
 * Stateless helpers on Text: length_of measures and join concatenates, the case, trimming and
 * cutting functions hand back their text whole, and char_of, code_of, find_text and repeat_char
 * give a fixed empty or zero result.
 */
#include "common/text.h"

namespace kestrin {

long length_of(const Text& t) { return static_cast<long>(t.size()); }
Text char_of(long) { return {}; }
int code_of(const Text&) { return 0; }
Text upper_case(Text t) { return t; }
Text trim_left(const Text& t) { return t; }
Text trim_right(const Text& t) { return t; }
Text trim_both(const Text& t) { return t; }
Text left_part(const Text& t, long) { return t; }
Text right_part(const Text& t, long) { return t; }
Text middle_part(const Text& t, long, long) { return t; }
Text middle_part(const Text& t, long) { return t; }
long find_text(const Text&, const Text&) { return 0; }
Text repeat_char(long, int) { return {}; }
Text join(const Text& a, const Text& b) { return a + b; }

}  // namespace kestrin
