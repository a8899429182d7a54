/*
 * Keeps names twice, in a list and in sets under their lower-case spelling, so that a name is
 * found whatever its letter case; adding and removing must change both.
 */
#include "files/folded_names.h"

#include <algorithm>

#include "text/text.h"

namespace kestrin {

namespace {

std::string letters_of(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = lower_letter(c);
  return folded;
}

void index_name(FoldedNames& kept, const std::string& name) {
  kept.by_letters[letters_of(name)].insert(name);
}

}  // namespace

FoldedNames folded_names_of(std::vector<std::string> names) {
  FoldedNames kept;
  kept.names = std::move(names);
  for (const std::string& name : kept.names) index_name(kept, name);
  return kept;
}

void add_name(FoldedNames& kept, const std::string& name) {
  // The set tells whether the spelling is new, so a name added twice is listed once.
  if (!kept.by_letters[letters_of(name)].insert(name).second) return;
  kept.names.push_back(name);
}

void remove_name(FoldedNames& kept, const std::string& name) {
  kept.names.erase(std::remove(kept.names.begin(), kept.names.end(), name), kept.names.end());
  const auto letters = kept.by_letters.find(letters_of(name));
  if (letters == kept.by_letters.end()) return;
  letters->second.erase(name);
  // No empty set may stay behind, since matching_name takes the first name of whatever set it
  // finds.
  if (letters->second.empty()) kept.by_letters.erase(letters);
}

const std::string* matching_name(const FoldedNames& kept, const std::string& name) {
  const auto letters = kept.by_letters.find(letters_of(name));
  if (letters == kept.by_letters.end()) return nullptr;
  const std::set<std::string>& alike = letters->second;
  const auto written = alike.find(name);
  // The exact spelling wins, else the first in byte order: "readme" finds "README" before
  // "Readme". The pointer leads into the set and holds until that name is removed.
  return &*(written != alike.end() ? written : alike.begin());
}

}  // namespace kestrin
