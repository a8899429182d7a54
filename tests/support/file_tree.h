// What a directory holds, to tell that nothing in it was changed: every
// entry below it with its kind, mode, time of last change and bytes.
#pragma once

#include <map>
#include <string>

namespace kestrin::testing {

// By each entry's path from the root. Two trees that are equal hold the same
// entries, none of them written, made, removed or touched.
std::map<std::string, std::string> tree_of(const std::string& root);

}  // namespace kestrin::testing
