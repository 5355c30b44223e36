// Chains of deferred values a million links long, forced and dropped on a 256 KiB stack (the
// runtime's thread size): nothing may take a call per link. A demand that recurses through a
// user's own thunks fails with a clear error, not a crash.
#include <gtest/gtest.h>

#include <pthread.h>
#include "family_testing/stack.hpp"

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/exception.hpp"
#include "base/lazy.hpp"
#include "base/lazy_list.hpp"
#include "base/syntax.hpp"

namespace {

using base::Lazy;
using base::LazyList;

constexpr std::size_t kSmallStack = 256 * 1024;
// ThreadSanitizer keeps a record for every word a thread synchronises on, and runs out of them
// with millions of live cells each taken once: a tenth of the links there.
#if defined(__SANITIZE_THREAD__)
constexpr long kScale = 10;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr long kScale = 10;
#else
constexpr long kScale = 1;
#endif
#else
constexpr long kScale = 1;
#endif
constexpr long kMillion = 1'000'000 / kScale;
// Lists pay a cell a link for every element read: far past any stack (under a byte a link on
// 256 KiB), at a third of the cost.
constexpr long kListLinks = 300'000 / kScale;

const std::string kTooDeep = "Lazy.force: demands nested too deep for this thread's stack";

struct DeepCase {
  const char* name;
  std::function<void()> body;
};

std::vector<DeepCase> deepCases() {
  using IL = LazyList<long>;
  auto nats = [] { return IL::iterate([](long v) { return v + 1; }, 0); };
  return {
      {"UnforcedThunksEachHoldingThePreviousAreDropped",
       [] {
         Lazy<long> x = Lazy<long>::ready(0);
         for (long i = 0; i < kMillion; ++i) x = Lazy<long>([x] { return *x + 1; });
       }},
      {"MappedLazyForcedAndDropped",
       [] {
         Lazy<long> x = Lazy<long>::ready(0);
         for (long i = 0; i < kMillion; ++i) x = x.map([](long v) { return v + 1; });
         EXPECT_EQ(x.force(), kMillion);
       }},
      {"AfterChainOfTwoInputs",
       [] {
         // Each link reads the one before and the one before that: a loop, however the two meet.
         Lazy<long> a = Lazy<long>::ready(0), b = Lazy<long>::ready(1);
         for (long i = 0; i < kMillion; ++i) {
           Lazy<long> c = Lazy<long>::after([a, b] { return (*a + *b) % 1000003; }, a, b);
           a = b;
           b = c;
         }
         long x = 0, y = 1;
         for (long i = 0; i < kMillion; ++i) {
           const long z = (x + y) % 1000003;
           x = y;
           y = z;
         }
         EXPECT_EQ(b.force(), y);
       }},
      {"ListMappedAMillionTimes",
       [nats] {
         IL xs = nats();
         for (long i = 0; i < kListLinks; ++i) xs = xs.map([](long v) { return v + 1; });
         EXPECT_EQ(xs.tail().tail().head(), kListLinks + 2);
         EXPECT_EQ(xs.take(3).toVector(), (std::vector<long>{kListLinks, kListLinks + 1, kListLinks + 2}));
       }},
      {"ListMappedAndNeverForcedIsDropped",
       [nats] {
         IL xs = nats();
         for (long i = 0; i < kMillion; ++i) xs = xs.map([](long v) { return v + 1; });
       }},
      {"ListZippedAMillionTimes",
       [nats] {
         IL xs = nats();
         const IL ones = IL::repeat(1);
         for (long i = 0; i < kListLinks; ++i) xs = xs.zipWith([](long a, long b) { return a + b; }, ones);
         EXPECT_EQ(xs.tail().head(), kListLinks + 1);
       }},
      {"ListFilteredTakenAndAppended",
       [nats] {
         IL xs = nats();
         for (long i = 0; i < kListLinks / 3; ++i)
           xs = xs.filter([](long v) { return v % 2 == 0; }).take(100).takeWhile([](long v) { return v < 1000; });
         EXPECT_EQ(xs.take(3).toVector(), (std::vector<long>{0, 2, 4}));
         IL ys = IL::of({1, 2});
         for (long i = 0; i < kListLinks; ++i) ys = ys.append(IL());
         EXPECT_EQ(ys.toVector(), (std::vector<long>{1, 2}));
       }},
      {"NestedRecoverRunsInALoop",
       [] {
         using namespace base::syntax;
         // Every handler but the outermost fails too: the failure travels out through them all.
         constexpr long kFailing = 100'000;  // a raise each
         Q<int> q = failQ<int>("main");
         for (long i = 0; i < kFailing; ++i) q = recover(i + 1 == kFailing ? pureQ(7) : failQ<int>("handler"), q);
         EXPECT_EQ(q.run(), 7);
         Q<int> ok = pureQ(3);
         for (long i = 0; i < kMillion; ++i) ok = recover(failQ<int>("unused"), ok);
         EXPECT_EQ(ok.run(), 3);
       }},
      {"ThunksForcingThePreviousFailClearlyAndAreNotMemoised",
       [] {
         // The recursion is the thunks' own: it cannot be a loop, but it must not crash.
         std::vector<Lazy<long>> xs{Lazy<long>::ready(0)};
         for (long i = 0; i < kMillion; ++i) xs.push_back(Lazy<long>([p = xs.back()] { return *p + 1; }));
         try {
           xs.back().force();
           ADD_FAILURE() << "no error";
         } catch (const base::ErrorCall& e) {
           EXPECT_EQ(e.what(), kTooDeep);
         }
         // Forced from the bottom up, a little at a time, every link gives its value.
         for (std::size_t i = 0; i < xs.size(); i += 100) EXPECT_EQ(xs[i].force(), long(i));
         EXPECT_EQ(xs.back().force(), kMillion);
       }},
  };
}

TEST(DeepChains, ForcedAndDroppedOnA256KiBThread) {
  // What fits this stack fits any larger one; the main thread's own is tried where its limit
  // differs (the refusal of a plain recursion).
  for (const DeepCase& c : deepCases()) {
    SCOPED_TRACE(c.name);
    family_testing::onStackOf(kSmallStack, c.body);
    // (Not under ThreadSanitizer, whose shadow of a main stack used to its last megabytes fails
    // to map when the machine is busy.)
    if (kScale == 1 && std::string(c.name).rfind("Thunks", 0) == 0) family_testing::onStackOf(0, c.body);
  }
}

TEST(DeepChains, FailureInsideAChainReachesTheTopAndStays) {
  Lazy<long> x = Lazy<long>::ready(0);
  for (long i = 0; i < 100'000; ++i)
    x = x.map([i](long v) {
      if (i == 500) throw std::runtime_error("link 500");
      return v + 1;
    });
  for (int round = 0; round < 2; ++round) {
    try {
      x.force();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "link 500");
    }
  }
}

TEST(DeepChains, CycleThroughAChainRaisesLoop) {
  // The bottom of a chain demands its top: NonTermination, not a hang or a crash.
  auto top = std::make_shared<Lazy<long>>(Lazy<long>::ready(0));
  Lazy<long> bottom([top] { return top->force(); });
  Lazy<long> x = bottom;
  for (long i = 0; i < 100'000; ++i) x = x.map([](long v) { return v + 1; });
  *top = x;
  EXPECT_THROW(x.force(), base::NonTermination);
  *top = Lazy<long>::ready(0);  // breaks the cycle of handles, so that the cells are freed
}

TEST(DeepChains, ThreadsForcingOneChainAtOnceAgree) {
  // Each thread demands another link of one chain; whoever takes a link first computes it, the
  // others wait for it.
  constexpr long kLinks = 200'000;
  std::vector<Lazy<long>> links{Lazy<long>::ready(0)};
  std::atomic<long> runs{0};
  for (long i = 0; i < kLinks; ++i)
    links.push_back(links.back().map([&runs](long v) {
      runs.fetch_add(1, std::memory_order_relaxed);
      return v + 1;
    }));
  std::atomic<bool> ok{true};
  std::vector<std::thread> ts;
  for (long k = 1; k <= 4; ++k)
    ts.emplace_back([&, k] {
      const long at = kLinks * k / 4;
      if (links[std::size_t(at)].force() != at) ok = false;
    });
  for (auto& t : ts) t.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(runs.load(), kLinks);  // every link computed once
}

}  // namespace
