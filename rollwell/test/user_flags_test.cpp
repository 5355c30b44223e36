// Draws are fixed to the bit by the library, not by the flags a user compiles with.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "consumer/draws.hpp"

TEST(UserFlags, FusedMultiplyAddsDoNotChangeDraws) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(ROLLWELL_FP_CONSUMER, "r"), pclose);
  ASSERT_TRUE(p);
  std::string theirs;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p.get())) theirs.append(buf, n);
  const std::string ours = rollwell_consumer::drawsAsBits();
  ASSERT_FALSE(ours.empty());
  EXPECT_TRUE(theirs == ours) << "the consumer's draws differ from the library's";
}
