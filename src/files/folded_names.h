// The names of one directory as a disk keeps them, with an index by their
// letters in one case: a lookup of a name in any letter case is a search,
// not a comparison with every name, and finds what a pass over them would
// (the name as written, else the least match in byte order).
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

struct FoldedNames {
  std::vector<std::string> names;  // as read, those made since at the end
  std::map<std::string, std::set<std::string>, std::less<>> by_letters;
};

FoldedNames folded_names_of(std::vector<std::string> names);
// A name made, unless it is there; a name gone.
void add_name(FoldedNames& kept, const std::string& name);
void remove_name(FoldedNames& kept, const std::string& name);

// The name as written when it is there, else the least in byte order whose
// letters match it; nullptr for none.
const std::string* matching_name(const FoldedNames& kept, const std::string& name);

}  // namespace kestrin
