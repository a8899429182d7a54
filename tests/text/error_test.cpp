/*
 * Checks the table of error numbers in both directions, the listed numbers with their texts and a
 * sample of others with the fallback text, and that fail throws a RunError carrying its number.
 */
#include "text/error.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace kestrin {
namespace {

TEST(ErrorMessage, EveryNumberOfTheTable) {
  const struct {
    int number;
    const char* message;
  } table[] = {
      {5, "Illegal function call"},    {7, "Out of memory"},
      {52, "Bad file name or number"}, {53, "File not found"},
      {54, "Bad file mode"},           {55, "File already open"},
      {57, "Device I/O error"},        {58, "File already exists"},
      {59, "Bad record length"},       {61, "Disk full"},
      {62, "Input past end of file"},  {63, "Bad record number"},
      {64, "Bad file name"},           {67, "Too many files"},
      {68, "Device unavailable"},      {70, "Permission denied"},
      {74, "Rename across disks"},     {75, "Path/File access error"},
      {76, "Path not found"},
  };
  // Comparing the sizes catches an entry added to the program's table but not to this one, which
  // the loop below could not notice.
  EXPECT_EQ(static_cast<int>(std::size(table)), error_count);
  for (const auto& row : table) {
    EXPECT_EQ(error_message(row.number), row.message) << row.number;
  }
}

TEST(ErrorMessage, NumbersOutsideTheTableAreUnprintable) {
  // Covers gaps inside the table, such as 6, 56 and 60, as well as numbers below and above it.
  for (int number : {-1, 0, 1, 6, 56, 60, 65, 71, 77, 255, 32767}) {
    EXPECT_EQ(error_message(number), "Unprintable error") << number;
  }
}

TEST(Fail, ThrowsTheNumber) {
  try {
    fail(err::disk_full);
    FAIL() << "fail returned";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, 61);
  }
}

}  // namespace
}  // namespace kestrin
