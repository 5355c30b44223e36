// The kernel's interfaces over handles and the concurrent applicatives, and the traversals over
// containers other than std::vector.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "async/concurrently.hpp"
#include "base/non_empty.hpp"
#include "base/tree.hpp"
#include "rt/mvar.hpp"
#include "support.hpp"

using namespace async;

// These are checked when the file is compiled, so a lost or an unwanted instance stops the build
// instead of failing a test.
static_assert(base::IsFunctor<AsyncF>);
static_assert(base::IsAlternative<ConcurrentlyF>);
static_assert(base::IsApplicative<ConcurrentlyEF<std::string>>);
// No sequencing for either, and no choice for the error form.
static_assert(!base::IsMonad<ConcurrentlyF>);
static_assert(!base::IsAlternative<ConcurrentlyEF<std::string>>);

namespace {

// Opens once n actions have arrived: an action that waits on it returns only when all n run at once.
struct ArrivalGate {
  // The count has to match the number of actions that arrive: with fewer, all of them stay blocked
  // in arrive.
  explicit ArrivalGate(int n) : n(n) {}
  void arrive() {
    // The atomic increment gives the value n to one arrival alone, so the cell is filled once. The
    // others use read, not take, which leaves the value there for the next waiter.
    if (++arrived == n) open.put(base::unit);
    (void)open.read();
  }
  int n;
  std::atomic<int> arrived{0};
  rt::MVar<base::Unit> open;
};

using Interfaces = AsyncTest;

TEST_F(Interfaces, FmapOfAHandleSharesItsThread) {
  std::atomic<int> calls{0};
  auto ok = async::async([] { return 20; });
  auto doubled = base::fmap(
      [&calls](int x) {
        ++calls;
        return std::to_string(2 * x);
      },
      ok);
  // Equal ids show that mapping made a new view of the same thread and did not start another one.
  EXPECT_EQ(doubled.asyncThreadId(), ok.asyncThreadId());
  EXPECT_EQ(wait(doubled), "40");
  auto failed = async::async([]() -> int { throw Boom("e"); });
  auto mapped = base::fmap(
      [&calls](int x) {
        ++calls;
        return x;
      },
      failed);
  EXPECT_EQ(raised([&] { (void)wait(mapped); }), "e");
  // The one call came from the handle that ended with 20; mapping the failed handle passed the
  // exception on without calling the function.
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(wait(base::replaceWith(std::string("k"), ok)), "k");
}

TEST_F(Interfaces, TraverseRunsEveryElementAtOnceInOrder) {
  const std::vector<int> xs{1, 2, 3, 4};
  // Four elements and a gate for four: run one after another, the first element would block and
  // the traversal would not return.
  ArrivalGate gate(4);
  auto all = base::traverse<ConcurrentlyF>(
      [&gate](int x) {
        return Concurrently<int>{[&gate, x] {
          gate.arrive();
          return 10 * x;
        }};
      },
      xs);
  EXPECT_EQ(all.runConcurrently(), (std::vector<int>{10, 20, 30, 40}));
  const Concurrently<int> never = base::empty<ConcurrentlyF, int>();
  // The empty side stands first and yields nothing, so 7 has to come from the second.
  EXPECT_EQ(base::alt(never, base::pure<ConcurrentlyF>(7)).runConcurrently(), 7);
  // This is 5 - (1 + 1) = 3. Subtraction is used because swapped operands would give -3.
  EXPECT_EQ(base::liftA2([](int a, int b) { return a - b; }, base::pure<ConcurrentlyF>(5),
                         base::fmap([](int x) { return x + 1; }, base::pure<ConcurrentlyF>(1)))
                .runConcurrently(),
            3);
}

TEST_F(Interfaces, ErrorFormStopsAtTheFirstError) {
  using CE = ConcurrentlyE<std::string, int>;
  const CE bad{[]() -> base::Either<std::string, int> { return base::Left(std::string("bad")); }};
  const CE blocked{[]() -> base::Either<std::string, int> {
    (void)rt::MVar<int>().read();  // ends only when cancelled
    return base::Right(0);
  }};
  // The blocked side comes first, so the error on the right has to be noticed while the left is
  // still waiting, and then end it.
  auto r = base::apRight(blocked, bad).runConcurrentlyE();
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(r.left(), "bad");
  // The mapping gives 4 * 10 = 40, and adding 2 makes 42.
  auto sum = base::liftA2([](int a, int b) { return a + b; }, base::pure<ConcurrentlyEF<std::string>>(2),
                          base::fmap([](int x) { return x * 10; }, base::pure<ConcurrentlyEF<std::string>>(4)))
                 .runConcurrentlyE();
  ASSERT_TRUE(sum.isRight());
  EXPECT_EQ(sum.right(), 42);
}

TEST_F(Interfaces, SemigroupPairsBothSidesLeftValueFirst) {
  ArrivalGate gate(2);
  const auto word = [&gate](std::string w) {
    return Concurrently<std::string>{[&gate, w] {
      gate.arrive();
      return w;
    }};
  };
  // Joining text depends on order, so "abcd" shows that the left value goes first whichever side
  // finishes first. The gate for two shows that both sides ran at once.
  EXPECT_EQ(base::sappend(word("ab"), word("cd")).runConcurrently(), "abcd");
  const auto x = base::pure<ConcurrentlyF>(std::string("x"));
  EXPECT_EQ(base::stimes(3, x).runConcurrently(), "xxx");
  // A multiplier of zero or less gives a value that fails only when it is used.
  for (int n : {0, -2}) {
    const Concurrently<std::string> bad = base::stimes(n, x);
    EXPECT_EQ(raised([&] { (void)bad.runConcurrently(); }), "stimes: positive multiplier expected");
  }
  EXPECT_EQ(base::mconcat(std::vector<Concurrently<std::string>>{}).runConcurrently(), "");
  // The empty text joined to "x" and "y" adds nothing, so the result is "xy".
  EXPECT_EQ(base::mconcat(std::vector{x, base::pure<ConcurrentlyF>(std::string("y"))}).runConcurrently(), "xy");
  using CE = ConcurrentlyE<int, std::string>;
  const CE err{[]() -> base::Either<int, std::string> { return base::Left(7); }};
  // The left side holds a value, but one error is enough to make the whole result Left(7).
  auto r = base::sappend(base::pure<ConcurrentlyEF<int>>(std::string("a")), err).runConcurrentlyE();
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(r.left(), 7);
  EXPECT_EQ(base::mempty<CE>().runConcurrentlyE().right(), "");
  // Both copies return Left(7), so the result is the same whichever ends first.
  EXPECT_EQ(base::stimes(2, err).runConcurrentlyE().left(), 7);
  // A bad multiplier is raised as an exception even in the error form; it does not come back as a
  // Left.
  const CE bad = base::stimes(0, err);
  EXPECT_EQ(raised([&] { (void)bad.runConcurrentlyE(); }), "stimes: positive multiplier expected");
}

TEST_F(Interfaces, MapConcurrentlyKeepsTheShapeOfOtherContainers) {
  const auto twice = [](int x) { return 2 * x; };
  EXPECT_EQ(mapConcurrently(twice, std::optional<int>()), std::nullopt);
  EXPECT_EQ(mapConcurrently(twice, std::optional<int>(4)), std::optional<int>(8));
  const base::NonEmpty<int> ne(1, {2, 3});
  // The results keep their places: 1, 2 and 3 become 2, 4 and 6 in the same kind of container.
  EXPECT_EQ(forConcurrently(ne, twice), base::NonEmpty<int>(2, {4, 6}));
  base::Tree<int> t(1);
  t.subForest = {base::Tree<int>(2), base::Tree<int>(3)};
  // The tree is 1 with children 2 and 3, and 4 below 2. That makes four labels on three levels, so
  // the gate for four opens only if all levels run together.
  t.subForest[0].subForest = {base::Tree<int>(4)};
  ArrivalGate gate(4);
  const base::Tree<std::string> shown = mapConcurrently(
      [&gate](int x) {
        gate.arrive();
        return std::to_string(x);
      },
      t);
  EXPECT_EQ(shown.rootLabel, "1");
  ASSERT_EQ(shown.subForest.size(), 2u);
  EXPECT_EQ(shown.subForest[0].rootLabel, "2");
  ASSERT_EQ(shown.subForest[0].subForest.size(), 1u);
  EXPECT_EQ(shown.subForest[0].subForest[0].rootLabel, "4");
  EXPECT_EQ(shown.subForest[1].rootLabel, "3");
}

TEST_F(Interfaces, ForConcurrentlyOverAFoldableRunsEachAndRaisesAFailure) {
  const base::NonEmpty<int> ne(1, {2, 3});
  std::atomic<int> sum{0};
  forConcurrently_(ne, [&sum](int x) { sum += x; });
  // The call returns after the actions have ended, so the sum 1 + 2 + 3 is complete here.
  EXPECT_EQ(sum.load(), 6);
  std::atomic<int> started{0}, cancelled{0};
  EXPECT_EQ(raised([&] {
              mapConcurrently_(
                  [&](int x) {
                    // The middle element fails, so the elements on both sides of it have to be
                    // stopped, or be cancelled before they start.
                    if (x == 2) throw Boom("two");
                    ++started;
                    try {
                      (void)rt::MVar<int>().read();  // ends only when cancelled
                    } catch (...) {
                      if (isCancel(rt::SomeException::current())) ++cancelled;
                      throw;
                    }
                  },
                  ne);
            }),
            "two");
  // Each count may be 0, 1 or 2 depending on how many actions had started, so they are compared
  // with each other and not with a fixed number.
  EXPECT_EQ(started.load(), cancelled.load());
  // A unit result drops nothing observable: the optional container of results.
  EXPECT_EQ(mapConcurrently([](int) {}, std::optional<int>(1)), std::optional<base::Unit>(base::unit));
}

}  // namespace
