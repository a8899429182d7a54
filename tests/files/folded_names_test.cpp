/*
 * Checks the folded-name lookup against a plain search that is slow but easy to trust by reading.
 * One test makes, removes and looks up random names in a single FoldedNames and compares each
 * answer with a pass over its names. The other walks a short fixed sequence to pin down order,
 * duplicates and exact removal.
 */
#include "files/folded_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "files/dos_path.h"

namespace kestrin {
namespace {

// What a pass over every name finds: the name as written, else the least
// in byte order with the same letters.
const std::string* found_by_pass(const std::vector<std::string>& names, const std::string& name) {
  // The result points at the caller's own string here, otherwise into names, so it must be used
  // before either changes.
  if (std::find(names.begin(), names.end(), name) != names.end()) return &name;
  const std::string* least = nullptr;
  for (const std::string& other : names) {
    // For "ab" among "aB" and "Ab" this settles on "Ab", since 'A' (0x41) sorts before 'a' (0x61).
    if (same_letters(other, name) && (least == nullptr || other < *least)) least = &other;
  }
  return least;
}

TEST(FoldedNames, FindWhatAPassOverEveryNameFindsThroughMadeAndRemovedNames) {
  // Letters in both cases, and bytes that no case folds.
  const std::string bytes = "aAbB_\xc4\xe4";
  // The fixed seed repeats the same names on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  const auto some_name = [&] {
    // One to three bytes out of seven give only 399 names, so repeats and case variants come up
    // often.
    std::string name(1 + random() % 3, ' ');
    for (char& c : name) c = bytes[random() % bytes.size()];
    return name;
  };
  std::vector<std::string> read;
  for (int n = 0; n < 40; ++n) {
    const std::string name = some_name();
    if (std::find(read.begin(), read.end(), name) == read.end()) read.push_back(name);
  }
  FoldedNames kept = folded_names_of(read);
  for (int step = 0; step < 2000; ++step) {
    const std::string name = some_name();
    if (step % 3 == 0) add_name(kept, name);
    // Steps with remainder 2 change nothing and only look up.
    if (step % 3 == 1) remove_name(kept, name);
    const std::string* pass = found_by_pass(kept.names, name);
    const std::string* match = matching_name(kept, name);
    // Both must be null or neither, which lets the next check dereference pass.
    ASSERT_EQ(match == nullptr, pass == nullptr) << name;
    if (match != nullptr) {
      ASSERT_EQ(*match, *pass) << name;
    }
  }
}

TEST(FoldedNames, KeepEachNameOnceInTheOrderMade) {
  FoldedNames kept = folded_names_of({"b.txt", "A.TXT"});
  add_name(kept, "a.txt");
  add_name(kept, "b.txt");
  // Removal goes by exact spelling: "a.txt" stays, and the absent "c.txt" below changes nothing.
  remove_name(kept, "A.TXT");
  remove_name(kept, "c.txt");
  EXPECT_EQ(kept.names, (std::vector<std::string>{"b.txt", "a.txt"}));
  ASSERT_NE(matching_name(kept, "A.txt"), nullptr);
  EXPECT_EQ(*matching_name(kept, "A.txt"), "a.txt");
  remove_name(kept, "a.txt");
  EXPECT_EQ(matching_name(kept, "A.txt"), nullptr);
}

}  // namespace
}  // namespace kestrin
