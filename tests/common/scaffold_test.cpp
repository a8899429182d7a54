/*
 * Shows that the test program builds, links and runs.
 */
#include <gtest/gtest.h>

#include "common/error.h"

TEST(Scaffold, Builds) { EXPECT_EQ(kestrin::err::file_not_found, 53); }
