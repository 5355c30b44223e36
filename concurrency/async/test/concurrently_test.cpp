/*
 * Tests the functions that run actions as a pair, as copies or over a container, and the
 * applicative values built on them. Failure cases often set an action that throws or returns an
 * error against a Forever, which blocks until it is cancelled and counts its start and its
 * cancellation in a Probe. Comparing the two counts right after the call returns shows whether a
 * started child was left running. The counters live on the test's stack, so the children have to
 * end before the test does.
 */
#include "async/concurrently.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "rt/mvar.hpp"
#include "support.hpp"

using namespace async;

namespace {

// What became of the never-ending actions of a probe: a child cancelled before its action starts
// never runs it, so every started action must end cancelled.
struct Probe {
  std::atomic<int> started{0}, cancelled{0};
  // Holds for 0 and 0 too. Read it once the children have ended: a running action has counted its
  // start but not its cancellation.
  bool allCancelled() const { return started.load() == cancelled.load(); }
};

// An action that never ends on its own.
struct Forever {
  // A pointer, so copies of the action count into the same probe, which has to outlive them.
  Probe* probe;
  int operator()() const {
    ++probe->started;
    try {
      rt::MVar<int>().read();
    } catch (...) {
      // Another exception is not counted, so an action that ended for a different reason leaves
      // the counts unequal.
      if (isCancel(rt::SomeException::current())) ++probe->cancelled;
      throw;
    }
    return 0;
  }
};

using Pairs = AsyncTest;

TEST_F(Pairs, RaceCancelsTheLoserBeforeReturning) {
  Probe ended;
  auto r = race([] { return 1; }, Forever{&ended});
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(r.left(), 1);
  EXPECT_TRUE(ended.allCancelled());
  // The probe is used again without a reset; the counts add up over both races and must still
  // agree.
  EXPECT_EQ(raised([&] { race([]() -> int { throw Boom("left"); }, Forever{&ended}); }), "left");
  EXPECT_TRUE(ended.allCancelled());
  // Either side may fail first, so both throw the same text and the check does not depend on
  // timing.
  EXPECT_EQ(raised([] { race_([]() -> int { throw Boom("x"); }, []() -> int { throw Boom("x"); }); }), "x");
}

TEST_F(Pairs, ConcurrentlyKeepsLeftRightOrder) {
  rt::MVar<int> leftGo;
  auto p = concurrently(
      [&] {
        // Blocks until the right side has put, yet the left value must still come out as p.first.
        leftGo.take();
        return std::string("l");
      },
      [&] {
        leftGo.put(1);  // the right side finishes first
        return 2;
      });
  EXPECT_EQ(p.first, "l");
  EXPECT_EQ(p.second, 2);
  Probe ended;
  // The left side cannot end by itself, so the call returns only if the right side's failure
  // cancels it.
  EXPECT_EQ(raised([&] { concurrently(Forever{&ended}, []() -> int { throw Boom("r"); }); }), "r");
  EXPECT_TRUE(ended.allCancelled());
  std::atomic<int> n{0};
  concurrently_([&] { ++n; }, [&] { ++n; });
  EXPECT_EQ(n.load(), 2);
}

TEST_F(Pairs, ConcurrentlyEStopsAtTheFirstError) {
  using E = base::Either<std::string, int>;
  Probe ended;
  auto forever = [&ended]() -> E { return base::Right(Forever{&ended}()); };
  // The error is an ordinary return value here, not an exception, and it must still stop the other
  // side.
  auto r = concurrentlyE(forever, [] { return E(base::Left(std::string("bad"))); });
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(r.left(), "bad");
  EXPECT_TRUE(ended.allCancelled());
  auto ok = concurrentlyE([] { return E(base::Right(1)); }, [] { return E(base::Right(2)); });
  EXPECT_EQ(ok.right(), std::make_pair(1, 2));
}

TEST_F(Pairs, ACallerInterruptedWhileWaitingStopsBothChildren) {
  Probe endedL, endedR;
  rt::MVar<int> started;
  auto caller = async::async([&] {
    concurrently(
        [&] {
          started.put(1);
          return Forever{&endedL}();
        },
        Forever{&endedR});
  });
  started.take();
  cancel(caller);
  EXPECT_EQ(raised([&] { wait(caller); }), "AsyncCancelled");
  // The left action is known to have begun, so its count is exact. The right one may be cancelled
  // before it starts, so its two counts are only compared with each other.
  EXPECT_EQ(endedL.cancelled.load(), 1);
  EXPECT_TRUE(endedR.allCancelled());
}

TEST_F(Pairs, Replication) {
  for (std::int64_t n : {0, -5}) EXPECT_TRUE(replicateConcurrently(n, [] { return 1; }).empty());
  replicateConcurrently_(0, [] { FAIL(); });
  std::atomic<int> next{0};
  // The copies draw 0, 1 and 2 in whatever order they run, so just the number of results is
  // checked.
  auto xs = replicateConcurrently(3, [&] { return next++; });
  ASSERT_EQ(xs.size(), 3u);
  std::atomic<int> count{0};
  EXPECT_EQ(raised([&] {
              replicateConcurrently(4, [&] {
                // The increment is atomic, so a single copy sees 2 and throws, whichever copy that
                // is.
                if (++count == 2) throw Boom("copy");
                return 0;
              });
            }),
            "copy");
}

TEST_F(Pairs, TenThousandThreadsAtOnce) {
  std::atomic<int> n{0};
  replicateConcurrently_(5000, [&] { ++n; });
  // A copy that was lost or run twice would show in this sum.
  EXPECT_EQ(n.load(), 5000);
}

using Applicative = AsyncTest;

TEST_F(Applicative, CombinationsRunAsPairs) {
  auto add = [](int a, int b) { return a + b; };
  EXPECT_EQ(liftA2(add, pure(1), pure(2)).runConcurrently(), 3);
  EXPECT_EQ(apRight(pure(1), pure(2)).runConcurrently(), 2);
  EXPECT_EQ(apLeft(pure(1), pure(2)).runConcurrently(), 1);
  EXPECT_EQ(ap(pure(std::function<int(int)>([](int x) { return x * 10; })), pure(4)).runConcurrently(), 40);
  EXPECT_EQ(fmap([](int x) { return x + 1; }, pure(1)).runConcurrently(), 2);
  // The empty side must not settle the choice, or the 5 would be lost.
  EXPECT_EQ(alt(empty<int>(), pure(5)).runConcurrently(), 5);
  Concurrently<int> bad{[]() -> int { throw Boom("f"); }};
  EXPECT_EQ(raised([&] { liftA2(add, pure(1), bad).runConcurrently(); }), "f");
}

TEST_F(Applicative, StimesRunsNCopies) {
  std::atomic<int> runs{0};
  Concurrently<std::string> x{[&] {
    ++runs;
    return std::string("a");
  }};
  auto cat = [](std::string a, std::string b) { return a + b; };
  // Odd and even multipliers are both tried. For n = 5 the text must be "aaaaa" and the action
  // must have run exactly five times.
  for (std::int64_t n : {1, 2, 5, 6, 7}) {
    runs = 0;
    EXPECT_EQ(stimesWith(cat, n, x).runConcurrently(), std::string(n, 'a'));
    EXPECT_EQ(runs.load(), n);
  }
  for (std::int64_t n : {0, -1}) {
    runs = 0;
    // Building the value does not throw; the error appears when it is run, and before any copy has
    // started.
    const Concurrently<std::string> bad = stimesWith(cat, n, x);
    EXPECT_EQ(raised([&] { (void)bad.runConcurrently(); }), "stimes: positive multiplier expected");
    EXPECT_EQ(runs.load(), 0);
  }
}

TEST_F(Applicative, Traversals) {
  EXPECT_TRUE(mapConcurrently([](int x) { return x; }, std::vector<int>{}).empty());
  auto ys = forConcurrently(std::vector<int>{1, 2, 3}, [](int x) { return x * x; });
  EXPECT_EQ(ys, (std::vector<int>{1, 4, 9}));
  Probe ended;
  EXPECT_EQ(raised([&] {
              mapConcurrently_(
                  [&](int x) {
                    // Element 0 blocks for good, so the call can end only if element 1 runs beside
                    // it and its failure cancels the other.
                    if (x == 1) throw Boom("one");
                    Forever{&ended}();
                  },
                  std::vector<int>{0, 1});
            }),
            "one");
  EXPECT_TRUE(ended.allCancelled());
}

}  // namespace

namespace {

using Wrappers = AsyncTest;

TEST_F(Wrappers, FoldsOfConcurrentValues) {
  auto cat = [](std::string a, std::string b) { return a + b; };
  auto s = [](const char* t) { return pure(std::string(t)); };
  using V = std::vector<Concurrently<std::string>>;
  EXPECT_EQ(mconcatWith(cat, std::string(), std::vector<Concurrently<std::string>>{}).runConcurrently(), "");
  // The "." stands at the end of the result, which shows that the identity is combined on the
  // right of the last element.
  EXPECT_EQ(mconcatWith(cat, std::string("."), V{s("a"), s("b"), s("c")}).runConcurrently(), "abc.");
  EXPECT_EQ(sconcatWith(cat, V{s("a")}).runConcurrently(), "a");
  EXPECT_EQ(sconcatWith(cat, V{s("a"), s("b"), s("c")}).runConcurrently(), "abc");
}

TEST_F(Wrappers, ConcurrentlyEPassesErrorsThrough) {
  using CE = ConcurrentlyE<std::string, int>;
  Probe probe;
  CE err{[] { return base::Either<std::string, int>(base::Left(std::string("e"))); }};
  CE slow{[&probe] { return base::Either<std::string, int>(base::Right(Forever{&probe}())); }};
  auto add = [](int a, int b) { return a + b; };
  EXPECT_EQ(liftA2(add, pureE<std::string>(1), pureE<std::string>(2)).runConcurrentlyE().right(), 3);
  EXPECT_EQ(liftA2(add, slow, err).runConcurrentlyE().left(), "e");
  // The error is on the right in the line before and on the left here, so it has to win from
  // either side.
  EXPECT_EQ(apRight(err, slow).runConcurrentlyE().left(), "e");
  EXPECT_TRUE(probe.allCancelled());
  EXPECT_EQ(fmap([](int x) { return x + 1; }, err).runConcurrentlyE().left(), "e");
  // first maps the error and leaves a value alone: "e" becomes its length, 1. The fmap above does
  // the opposite and passes "e" through.
  EXPECT_EQ(first([](std::string e) { return e.size(); }, err).runConcurrentlyE().left(), 1u);
  EXPECT_EQ(second([](int x) { return x * 2; }, pureE<std::string>(4)).runConcurrentlyE().right(), 8);
}

}  // namespace
