/*
 * Names are taken as they stand: a DOS name is handed back unchanged, and matching compares exact
 * bytes.
 */
#include "common/file_names.h"

namespace kestrin {

ResolvedName resolve_name(const Text& dos_name) { return {dos_name, false, 0}; }
int error_number_of_errno(int) { return 57; }
bool wildcard_match(const std::string& pattern, const std::string& name) { return pattern == name; }

}  // namespace kestrin
