/*
 * Pins the exact text of base::version(); changing the version means changing this test.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "base/version.hpp"

TEST(Version, IsDotted) { EXPECT_EQ(std::string_view(base::version()), "0.1.0"); }
