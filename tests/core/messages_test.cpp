#include "core/messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/panel.h"

namespace kestrin {
namespace {

// The status line holds 69 characters and cuts off the rest: a longer
// sentence would reach the sysop cut short.
TEST(Messages, EverySentenceFitsTheStatusLineAndIsItsOwn) {
  std::set<std::string> seen;
  for (const char* text : msg::all) {
    const std::string sentence = text;
    EXPECT_FALSE(sentence.empty());
    EXPECT_LE(static_cast<long>(sentence.size()), report_width) << sentence;
    EXPECT_TRUE(seen.insert(sentence).second) << "given twice: " << sentence;
  }
  EXPECT_EQ(static_cast<int>(seen.size()), msg::count);
}

}  // namespace
}  // namespace kestrin
