/*
 * Tests the system seed and the process-wide generators against a replaced C library, whose
 * failures seam_mode selects and whose opens of the device are counted. The fixture tests drive
 * each seed path in turn. The others follow the shared generator through splits, from one thread
 * and from many. Checks on its first creation run in a child process, because a static already
 * created here could not be created again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <set>
#include <vector>

#include "forkrand/splitmix.hpp"
#include "forkrand/splitmix/init.hpp"
#include "forkrand/splitmix32.hpp"
#include "system_seam.h"

namespace sm = forkrand::splitmix;
namespace sm32 = forkrand::splitmix32;

namespace {

// Selects a simulated failure for the duration of a test.
class SystemSeed : public ::testing::Test {
 protected:
  // seam_mode is global to the executable, so a failure left selected would reach later tests.
  void TearDown() override { seam_mode = SEAM_PASS_THROUGH; }
};

TEST_F(SystemSeed, ReadsTheRandomDevice) {
  const int opens = seam_urandom_opens;
  const std::uint64_t a = forkrand::initialSeed();
  const std::uint64_t b = splitmix_init();
  // Each call opens the device anew; no seed is kept between calls.
  EXPECT_EQ(seam_urandom_opens, opens + 2);
  EXPECT_NE(a, b) << "two reads of the device agree (chance 2^-64)";
}

TEST_F(SystemSeed, ShortReadGivesTheFixedSeed) {
  // The seam reads one byte too few and reports zero whole items, which leads to the fixed seed.
  seam_mode = SEAM_SHORT_READ;
  EXPECT_EQ(splitmix_init(), 0xfeed1000u);
  EXPECT_EQ(sm::initSMGen(), sm::mkSMGen(0xfeed1000u));
  // The upper half of this seed is zero, so folding to 32 bits leaves it unchanged.
  EXPECT_EQ(sm32::initSMGen(), sm32::mkSMGen(0xfeed1000u));
}

TEST_F(SystemSeed, MissingDeviceFallsBackToTheClock) {
  seam_mode = SEAM_NO_DEVICE;
  // Repeats the formula of splitmix_init with the constants that the seam returns for time, clock
  // and process id.
  const std::uint64_t expected = std::uint64_t{SEAM_SECONDS} ^ std::uint64_t{SEAM_MICROSECONDS} ^
                                 (std::uint64_t{SEAM_CLOCK} << 16) ^ (std::uint64_t{SEAM_PID} << 32);
  EXPECT_EQ(splitmix_init(), expected);
  EXPECT_EQ(sm::initSMGen(), sm::mkSMGen(expected));
  EXPECT_EQ(sm32::initSMGen(),
            sm32::mkSMGen(static_cast<std::uint32_t>(expected) ^ static_cast<std::uint32_t>(expected >> 32)));
}

TEST(GlobalGenerator, EachCallSplitsOffTheSharedGenerator) {
  // Starts from the current state, since earlier tests in the same process may have split the
  // generator already.
  const sm::SMGen start = sm::theSMGen().read();
  sm::SMGen expectedState = start;
  for (int k = 0; k < 5; ++k) {
    const auto [keep, give] = sm::splitSMGen(expectedState);
    EXPECT_EQ(sm::newSMGen(), give) << "call " << k;
    // The first half of a split stays in the shared generator and the second goes to the caller.
    expectedState = keep;
  }
  EXPECT_EQ(sm::theSMGen().read(), expectedState);

  const sm32::SMGen start32 = sm32::theSMGen().read();
  const auto [keep32, give32] = sm32::splitSMGen(start32);
  EXPECT_EQ(sm32::newSMGen(), give32);
  EXPECT_EQ(sm32::theSMGen().read(), keep32);
}

TEST(GlobalGenerator, ConcurrentCallsGetDistinctGeneratorsAndLoseNoSplit) {
  constexpr int kThreads = 8, kCalls = 500;
  const sm::SMGen start = sm::theSMGen().read();
  std::vector<std::future<std::vector<sm::SMGen>>> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.push_back(std::async(std::launch::async, [] {
      std::vector<sm::SMGen> got;
      for (int i = 0; i < kCalls; ++i) got.push_back(sm::newSMGen());
      return got;
    }));
  std::set<std::pair<std::uint64_t, std::uint64_t>> all;
  for (auto& w : workers) {
    ASSERT_EQ(w.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    for (const auto& g : w.get()) all.insert(sm::unseedSMGen(g));
  }
  // A split handed out twice would make the set smaller than 4000.
  EXPECT_EQ(all.size(), std::size_t{kThreads * kCalls});
  sm::SMGen expected = start;
  // The threads may interleave in any order, but the final state depends only on the number of
  // splits.
  for (int i = 0; i < kThreads * kCalls; ++i) expected = sm::splitSMGen(expected).first;
  EXPECT_EQ(sm::theSMGen().read(), expected);
}

// The bodies below run in a fresh process, so that the generators are created there.
[[noreturn]] void seedEachWidthOnce() {
  // The short read makes both seeds predictable, so the first states can be compared exactly.
  seam_mode = SEAM_SHORT_READ;
  const int opens = seam_urandom_opens;
  bool ok = sm::theSMGen().read() == sm::mkSMGen(0xfeed1000u);
  ok = ok && seam_urandom_opens == opens + 1;
  (void)sm::newSMGen();
  ok = ok && seam_urandom_opens == opens + 1;
  ok = ok && sm32::theSMGen().read() == sm32::mkSMGen(0xfeed1000u);
  ok = ok && seam_urandom_opens == opens + 2;
  // The parent test sees the result through the exit code.
  std::exit(ok ? 0 : 1);
}

[[noreturn]] void racingFirstUses() {
  const int opens = seam_urandom_opens;
  std::vector<std::future<sm::SMGen>> users;
  for (int t = 0; t < 8; ++t) users.push_back(std::async(std::launch::async, [] { return sm::newSMGen(); }));
  std::set<std::pair<std::uint64_t, std::uint64_t>> got;
  for (auto& u : users) {
    if (u.wait_for(std::chrono::seconds(60)) != std::future_status::ready) std::exit(2);
    got.insert(sm::unseedSMGen(u.get()));
  }
  // Eight distinct generators and a single open show that the racing threads shared one creation.
  std::exit(got.size() == 8 && seam_urandom_opens == opens + 1 ? 0 : 1);
}

TEST(GlobalGeneratorDeathTest, EachWidthIsSeededOnceByItsOwnSystemSeed) {
  // This style runs the test binary again for the child, where the function-local statics do not
  // exist yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(seedEachWidthOnce(), ::testing::ExitedWithCode(0), "");
}

TEST(GlobalGeneratorDeathTest, ConcurrentFirstUsesShareOneCreation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(racingFirstUses(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
