// Difference lists mapped 300,000 times over, read and dropped on the main thread's stack and
// on a 256 KiB one (the runtime's thread size): a read-out takes no call per map.
#include <gtest/gtest.h>

#include <pthread.h>
#include "family_testing/stack.hpp"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "hopseq/hopseq.hpp"
#include "support.hpp"

namespace {

using hopseq_test::elems;
using hopseq_test::list;
using H = hopseq::Hopseq<int>;

// Ten times what recursing once per map survives on the main thread.
constexpr int kMaps = 300'000;

H mappedTimes(H d, int n) {
  for (int i = 0; i < n; ++i) d = hopseq::map([](int x) { return x + 1; }, d);
  return d;
}

TEST(HopseqDeepMap, MappedManyTimesReadsOnAnyStack) {
  for (std::size_t stack : {std::size_t{0}, std::size_t{256} << 10}) {
    SCOPED_TRACE(stack ? "a 256 KiB thread" : "the main thread");
    family_testing::onStackOf(stack, [] {
      const H d = mappedTimes(list({1, 2, 3}), kMaps);
      EXPECT_EQ(hopseq::toList(d).head(), kMaps + 1);
      EXPECT_EQ(elems(d), (std::vector<int>{kMaps + 1, kMaps + 2, kMaps + 3}));  // the lazy walk
      EXPECT_EQ(hopseq::length(d), 3);                                           // the strict walk
      EXPECT_EQ(hopseq::sum(d), 3 * kMaps + 6);
      const H unread = mappedTimes(list({1}), kMaps);  // dropped unread
    });
  }
}

TEST(HopseqDeepMap, MapsSeeOnlyTheirOwnPartOfARun) {
  // d1 and d2 share one run; each map chain reads only what its value sees, whatever sits above.
  const H d1 = hopseq::snoc(hopseq::snoc(H(), 1), 2);
  const H d2 = hopseq::snoc(d1, 3);
  const H empty;
  struct Case {
    const char* name;
    H d;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"the shorter value", mappedTimes(d1, 1000), {1001, 1002}},
      {"the longer value", mappedTimes(d2, 1000), {1001, 1002, 1003}},
      {"empty", mappedTimes(empty, 1000), {}},
      {"maps around an append", mappedTimes(hopseq::append(mappedTimes(d1, 10), d2), 10), {21, 22, 11, 12, 13}},
  };
  for (const Case& c : cases) EXPECT_EQ(elems(c.d), c.want) << c.name;
  // Changing the element type along the chain.
  const auto shown = hopseq::map([](int x) { return std::to_string(x); }, mappedTimes(d2, 5));
  EXPECT_EQ(hopseq::toList(hopseq::map([](const std::string& s) { return s + "!"; }, shown)).toVector(),
            (std::vector<std::string>{"6!", "7!", "8!"}));
}

}  // namespace
