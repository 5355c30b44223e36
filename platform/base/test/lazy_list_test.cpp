#include "base/lazy_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using base::Lazy;
using base::LazyList;
using IL = LazyList<int>;

namespace {

static_assert(std::input_iterator<IL::iterator>);
static_assert(std::ranges::input_range<IL>);
static_assert(sizeof(IL) == sizeof(void*) && sizeof(Lazy<int>) == sizeof(void*));  // one pointer each
static_assert(std::is_nothrow_move_constructible_v<IL>);

TEST(LazyList, BuildAndRead) {
  IL xs = IL::fromVector({1, 2, 3});
  EXPECT_FALSE(xs.isNil());
  EXPECT_EQ(xs.head(), 1);
  EXPECT_EQ(xs.tail().head(), 2);
  EXPECT_EQ(xs.toVector(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(xs.length(), 3u);
  EXPECT_TRUE(IL::nil().isNil());
  EXPECT_THROW(IL().head(), base::ErrorCall);
  EXPECT_EQ(IL::of({4, 5}).toVector(), (std::vector<int>{4, 5}));
  auto u = xs.uncons();
  ASSERT_TRUE(u);
  EXPECT_EQ(u->first, 1);
  EXPECT_EQ(u->second, IL::of({2, 3}));
  EXPECT_FALSE(IL().uncons());
}

TEST(LazyList, TailsAreDeferred) {
  int forced = 0;
  IL xs = IL::cons(1, [&] {
    ++forced;
    return IL::cons(2, []() -> IL { throw std::runtime_error("never"); });
  });
  EXPECT_EQ(forced, 0);
  EXPECT_EQ(xs.take(2).toVector(), (std::vector<int>{1, 2}));
  EXPECT_EQ(forced, 1);
  EXPECT_THROW(xs.toVector(), std::runtime_error);
  EXPECT_THROW(xs.toVector(), std::runtime_error);  // the failure is kept
  EXPECT_EQ(forced, 1);
}

// A cell and its tail share one allocation: a copy of the tail outlives the cell in front of it,
// and that cell's head still dies with the cell.
TEST(LazyList, TailHandleOutlivesItsCell) {
  using SL = LazyList<std::shared_ptr<int>>;
  const std::function<SL(std::shared_ptr<int>, SL)> makers[] = {
      [](std::shared_ptr<int> h, SL rest) { return SL::cons(std::move(h), std::move(rest)); },
      [](std::shared_ptr<int> h, SL rest) { return SL::cons(std::move(h), [rest] { return rest; }); },
      [](std::shared_ptr<int> h, SL rest) { return SL::cons(std::move(h), SL::LazyTail([rest] { return rest; })); },
  };
  for (std::size_t k = 0; k < std::size(makers); ++k) {
    SCOPED_TRACE(k);
    auto head = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    std::optional<SL> xs = makers[k](head, SL::singleton(second));
    SL::LazyTail tail = xs->tailLazy();
    EXPECT_EQ(tail.isEvaluated(), k == 0);  // a tail given as a value is handed out evaluated
    EXPECT_EQ(head.use_count(), 2);
    xs.reset();
    EXPECT_EQ(head.use_count(), 1);  // the head went with its cell
    EXPECT_EQ(*tail.force().head(), 2);
    tail = SL::LazyTail::ready(SL());
    EXPECT_EQ(second.use_count(), 1);
  }
}

// tailReady tells whether reading the rest would compute anything, without computing it.
TEST(LazyList, TailReadyTellsWhetherTheRestIsAtHand) {
  using IL = LazyList<int>;
  int runs = 0;
  const IL deferred = IL::cons(1, [&runs] {
    ++runs;
    return IL::singleton(2);
  });
  const IL failing = IL::cons(1, []() -> IL { throw std::runtime_error("rest"); });
  EXPECT_FALSE(IL().tailReady());
  EXPECT_TRUE(IL::of({1, 2}).tailReady());
  EXPECT_TRUE(IL::singleton(1).tailReady());
  EXPECT_FALSE(deferred.tailReady());
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(deferred.tail().head(), 2);
  EXPECT_TRUE(deferred.tailReady());
  EXPECT_EQ(runs, 1);
  EXPECT_THROW(failing.tail(), std::runtime_error);
  EXPECT_FALSE(failing.tailReady());
}

// A deferred tail made together with its cell keeps the rules of any deferred value.
TEST(LazyList, DeferredTailKeepsTheRules) {
  struct Interrupted : base::AsyncException {
    Interrupted() : base::AsyncException("interrupted") {}
  };
  auto token = std::make_shared<int>(0);
  int runs = 0;
  IL xs = IL::cons(1, [&runs, token]() -> IL {
    if (++runs == 1) throw Interrupted();
    return IL::singleton(2);
  });
  EXPECT_THROW(xs.tail(), Interrupted);
  EXPECT_EQ(token.use_count(), 2);  // not memoised: the thunk is kept
  EXPECT_EQ(xs.tail().head(), 2);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(token.use_count(), 1);  // evaluated: the thunk is gone

  IL looping;
  looping = IL::cons(1, [&looping] { return looping.tail(); });
  EXPECT_THROW(looping.tail(), base::NonTermination);
  IL::LazyTail t = looping.tailLazy();
  looping = IL();                                 // breaks the cycle through the captured reference's target
  EXPECT_THROW(t.force(), base::NonTermination);  // the failure is kept
}

TEST(LazyList, EndlessListsCanBeTakenFrom) {
  auto nats = IL::iterate([](int n) { return n + 1; }, 0);
  EXPECT_EQ(nats.take(5).toVector(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(nats.drop(10).head(), 10);
  EXPECT_EQ(IL::repeat(7).take(3).toVector(), (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(IL::replicate(2, 9).toVector(), (std::vector<int>{9, 9}));
  auto squares = IL::generate([](std::size_t i) { return static_cast<int>(i * i); });
  EXPECT_EQ(squares.take(4).toVector(), (std::vector<int>{0, 1, 4, 9}));
  auto evens = nats.filter([](int n) { return n % 2 == 0; });
  EXPECT_EQ(evens.take(3).toVector(), (std::vector<int>{0, 2, 4}));
  auto strs = nats.map([](int n) { return std::to_string(n); });
  EXPECT_EQ(strs.drop(11).head(), "11");
  EXPECT_EQ(nats.takeWhile([](int n) { return n < 3; }).toVector(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(nats.dropWhile([](int n) { return n < 3; }).head(), 3);
  auto sums = nats.zipWith([](int a, int b) { return a + b; }, nats.drop(1));
  EXPECT_EQ(sums.take(3).toVector(), (std::vector<int>{1, 3, 5}));
  // An endless list appended to stays endless; the left side comes first.
  EXPECT_EQ(IL::of({-1}).append(nats).take(3).toVector(), (std::vector<int>{-1, 0, 1}));
  EXPECT_NE(nats.take(3), nats.take(4));  // comparing with an endless list needs a difference
}

TEST(LazyList, MapIsLazy) {
  int calls = 0;
  auto xs = IL::iterate([](int n) { return n + 1; }, 1).map([&](int n) { return ++calls, n * 10; });
  EXPECT_EQ(calls, 1);  // only the first cell
  EXPECT_EQ(xs.take(3).toVector(), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(xs.take(3).toVector(), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(calls, 3);  // memoised
}

TEST(LazyList, AppendAndFoldAndIterate) {
  IL a = IL::of({1, 2});
  IL b = IL::of({3});
  EXPECT_EQ(a.append(b).toVector(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(IL().append(b), b);
  bool forced = false;
  auto lazyRight = a.append(IL::LazyTail([&] {
    forced = true;
    return b;
  }));
  EXPECT_EQ(lazyRight.take(2).toVector(), (std::vector<int>{1, 2}));
  EXPECT_FALSE(forced);
  EXPECT_EQ(a.foldl([](int acc, int x) { return acc * 10 + x; }, 0), 12);
  std::vector<int> seen;
  for (int x : a.append(b)) seen.push_back(x);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  auto u = IL::unfoldr(
      [](int s) -> std::optional<std::pair<int, int>> {
        if (s > 3) return std::nullopt;
        return std::make_pair(s * s, s + 1);
      },
      1);
  EXPECT_EQ(u.toVector(), (std::vector<int>{1, 4, 9}));
}

TEST(LazyList, Comparison) {
  EXPECT_EQ(IL::of({1, 2}), IL::of({1, 2}));
  EXPECT_NE(IL::of({1, 2}), IL::of({1}));
  EXPECT_LT(IL::of({1}), IL::of({1, 2}));
  EXPECT_LT(IL::of({1, 2}), IL::of({2}));
  EXPECT_LT(IL(), IL::of({0}));
  EXPECT_EQ(IL(), IL());
}

// Deep enough that a walk, a force or a destructor recursing once per cell overflows any thread
// stack of 8 MiB or less, whatever its frame size.
constexpr std::int64_t kLong = 1'000'000;

TEST(LazyList, MillionCellsWalkedAndDestroyedIteratively) {
  // Evaluated chain: every cell forced, the head held, so all 10^6 cells are alive at once.
  auto xs = LazyList<std::int64_t>::iterate([](std::int64_t n) { return n + 1; }, 0);
  std::int64_t sum = 0, count = 0;
  // The iterator holds only its current cell; xs holds the whole evaluated chain.
  for (auto it = xs.take(kLong).begin(); it != xs.end(); ++it) sum += *it, ++count;
  EXPECT_EQ(count, kLong);
  EXPECT_EQ(sum, kLong * (kLong - 1) / 2);
  EXPECT_EQ(xs.drop(kLong - 1).head(), kLong - 1);
}

TEST(LazyList, SharedAndMappedChainsDestroyed) {
  std::vector<int> v(kLong, 1);
  {
    IL xs = IL::fromVector(v);
    EXPECT_EQ(xs.length(), static_cast<std::size_t>(kLong));
    IL shared = xs.drop(kLong / 2);  // the second half shared: freed when its last holder goes
    xs = IL();
    EXPECT_EQ(shared.length(), static_cast<std::size_t>(kLong / 2));
  }
  // A mapped chain whose cells are forced: destroyed iteratively too.
  IL m = IL::fromVector(v).map([](int x) { return x + 1; });
  EXPECT_EQ(m.foldl([](long a, int x) { return a + x; }, 0L), 2 * kLong);
}

TEST(LazyList, WalkedByManyThreadsProducedOnce) {
  std::atomic<int> produced{0};
  auto xs = IL::generate([&](std::size_t i) {
    produced.fetch_add(1);
    return static_cast<int>(i);
  });
  auto fut = std::async(std::launch::async, [&] {
    std::vector<std::thread> ts;
    std::vector<long> sums(8);
    for (int k = 0; k < 8; ++k)
      ts.emplace_back([&, k] { sums[k] = xs.take(10'000).foldl([](long a, int x) { return a + x; }, 0L); });
    for (auto& t : ts) t.join();
    for (long s : sums) EXPECT_EQ(s, 10'000L * 9'999 / 2);
  });
  ASSERT_EQ(fut.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  fut.get();
  EXPECT_EQ(produced.load(), 10'000);  // every element made once, whoever asked first
}

// Elements on the heap, so that a cell freed twice or never shows under the leak checker; a
// count of live ones shows which cells a walk has let go.
struct Tracked {
  static inline std::atomic<int> live{0};
  // The move that throws, counting from 0; -1 for none.
  static inline int failingMove = -1;
  std::string s;
  explicit Tracked(int i) : s("an element long enough to live on the heap #" + std::to_string(i)) { ++live; }
  Tracked(const Tracked& o) : s(o.s) { ++live; }
  Tracked(Tracked&& o) : s(o.s) {
    if (failingMove >= 0 && failingMove-- == 0) throw std::runtime_error("move");
    ++live;
  }
  ~Tracked() { --live; }
  bool operator==(const Tracked&) const = default;
};
using TL = LazyList<Tracked>;

std::vector<std::string> strings(const TL& xs) {
  std::vector<std::string> out;
  for (const Tracked& x : xs) out.push_back(x.s);
  return out;
}
std::vector<std::string> stringsOf(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back(Tracked(i).s);
  return out;
}

// The lengths around the edges of one block and of half a block, for small and large elements.
std::vector<int> lengthsAcrossBlocks() {
  std::vector<int> out{0, 1, 2, 500};
  for (std::size_t b : {TL::blockCells(), IL::blockCells()})
    for (std::size_t n : {b / 2 - 1, b / 2, b - 1, b, b + 1, b + b / 2 - 1, b + b / 2, 2 * b + 1})
      out.push_back(int(n));
  return out;
}

// Cells made together share blocks; the lengths cross block boundaries for small and large
// elements alike.
TEST(LazyList, CellsMadeTogether) {
  for (int n : lengthsAcrossBlocks()) {
    SCOPED_TRACE(n);
    bool restForced = false;
    TL xs = TL::fromFunction(
        std::size_t(n), [](std::size_t i) { return Tracked(int(i)); }, TL::LazyTail([&restForced] {
          restForced = true;
          return TL::singleton(Tracked(-1));
        }));
    EXPECT_EQ(restForced, n == 0);
    std::vector<std::string> want = stringsOf(0, n);
    want.push_back(Tracked(-1).s);
    EXPECT_EQ(strings(xs), want);
    std::vector<int> v(std::size_t(n), 7);
    EXPECT_EQ(IL::fromVector(v).toVector(), v);
    EXPECT_EQ(IL::fromRange(v.begin(), v.end()).toVector(), v);
  }
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(LazyList, CellsMadeTogetherFailHalfWay) {
  // An element that cannot be made (at the end, at a block's edge, in the middle, at the front),
  // or that fails as it moves into its cell: nothing made so far is left behind.
  const int b = int(TL::blockCells());
  for (int at : {499, 500 - b, 499 - b, 250, 0}) {
    SCOPED_TRACE(at);
    auto get = [at](std::size_t i) {
      if (int(i) == at) throw std::runtime_error("get");
      return Tracked(int(i));
    };
    EXPECT_THROW(TL::fromFunction(500, get, TL::LazyTail::ready(TL::singleton(Tracked(-1)))), std::runtime_error);
    EXPECT_EQ(Tracked::live.load(), 0);
  }
  std::vector<Tracked> v;
  for (int i = 0; i < 100; ++i) v.emplace_back(i);
  for (int k : {0, 1, 60, 99}) {
    SCOPED_TRACE(k);
    Tracked::failingMove = k;
    EXPECT_THROW(TL::fromVector(std::vector<Tracked>(v)), std::runtime_error);  // copied, then moved in
    Tracked::failingMove = -1;
    EXPECT_EQ(Tracked::live.load(), 100);
  }
  v.clear();
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(LazyList, OneCellKeepsItsBlock) {
  // Cells of a block held after the front is gone: the cell in the middle, a tail handle whose
  // cell in front is gone, and the last cell with the list given after it.
  std::optional<TL> xs = TL::fromFunction(
      100, [](std::size_t i) { return Tracked(int(i)); }, TL::LazyTail::ready(TL::singleton(Tracked(100))));
  TL mid = xs->drop(50);
  TL::LazyTail tail = xs->drop(20).tailLazy();
  TL last = xs->drop(99);
  xs.reset();
  EXPECT_EQ(strings(mid), stringsOf(50, 101));
  mid = TL();
  EXPECT_EQ(strings(tail.force()), stringsOf(21, 101));
  tail = TL::LazyTail::ready(TL());
  EXPECT_EQ(strings(last), stringsOf(99, 101));
  last = TL();
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(LazyList, HeldCellKeepsTheRestOfItsBlock) {
  // Elements without a destructor, whose blocks a free pass lets go whole while no cell of them
  // has had a second holder: a cell held elsewhere (a copy, a tail handle, a list consed onto
  // it) keeps every cell after it, and the blocks let go are filled again by the lists made
  // next, so that a cell let go too early reads wrong.
  const int b = int(IL::blockCells());
  for (int n : lengthsAcrossBlocks()) {
    for (int at : {0, 1, b / 2, b - 1, b, b + 1, n - 2, n - 1}) {
      if (at < 0 || at >= n) continue;
      SCOPED_TRACE(testing::Message() << n << " cells, held from " << at);
      std::vector<int> want(std::size_t(n - at));
      for (int i = at; i < n; ++i) want[std::size_t(i - at)] = i;
      want.push_back(-1);
      auto make = [n](int k) {
        return IL::fromFunction(
            std::size_t(n), [k](std::size_t i) { return k * int(i); }, IL::LazyTail([k] { return IL::singleton(-k); }));
      };
      std::optional<IL> xs = make(1);
      IL copy = xs->drop(std::size_t(at));
      IL::LazyTail tail = at > 0 ? xs->drop(std::size_t(at - 1)).tailLazy() : IL::LazyTail::ready(*xs);
      IL consed = IL::cons(-2, xs->drop(std::size_t(at)));
      xs.reset();
      std::vector<IL> others;
      for (int k = 2; k < 6; ++k) others.push_back(make(k));
      EXPECT_EQ(copy.toVector(), want);
      copy = IL();
      EXPECT_EQ(tail.force().toVector(), want);
      tail = IL::LazyTail::ready(IL());
      for (IL& o : others) o = IL();
      want.insert(want.begin(), -2);
      EXPECT_EQ(consed.toVector(), want);
    }
  }
}

TEST(LazyList, HeldCellsLetGoOnSeveralThreads) {
  // Threads each take a copy of a different cell of one list they share, the list's front goes
  // on another thread, which then fills the blocks it let go with new lists, and only then do the
  // threads read what they hold.
  constexpr int n = 20'000, threads = 4;
  const int b = int(IL::blockCells());
  auto make = [](int k) {
    return IL::fromFunction(
        n, [k](std::size_t i) { return k * int(i); }, IL::LazyTail::ready(IL()));
  };
  std::optional<IL> xs = make(1);
  auto fut = std::async(std::launch::async, [&] {
    std::latch taken(threads), refilled(1);
    std::vector<std::thread> ts;
    std::vector<long> sums(threads);
    for (int k = 0; k < threads; ++k)
      ts.emplace_back([&, k, copy = *xs]() mutable {
        const int from = k * (3 * b / 2) + 1;
        IL held = copy.drop(std::size_t(from));
        copy = IL();
        taken.count_down();
        refilled.wait();
        sums[k] = held.foldl([](long a, int x) { return a + x; }, 0L);
        sums[k] -= long(n) * (n - 1) / 2 - long(from) * (from - 1) / 2;
      });
    taken.wait();
    xs.reset();
    std::vector<IL> others;
    for (int k = 2; k < 6; ++k) others.push_back(make(k));
    refilled.count_down();
    for (auto& t : ts) t.join();
    for (long s : sums) EXPECT_EQ(s, 0);
  });
  ASSERT_EQ(fut.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  fut.get();
}

TEST(LazyList, BlocksLetGoFromSeveralThreads) {
  // Copies of one list walked and dropped on several threads at once, so that the cells of each
  // block die on different threads.
  constexpr int n = 20'000, threads = 4;
  std::optional<TL> xs = TL::fromFunction(
      n, [](std::size_t i) { return Tracked(int(i)); }, TL::LazyTail::ready(TL()));
  auto fut = std::async(std::launch::async, [&] {
    std::vector<std::thread> ts;
    std::vector<int> counts(threads);
    for (int k = 0; k < threads; ++k)
      ts.emplace_back([&counts, k, copy = *xs]() mutable {
        for (; !copy.isNil(); copy = copy.tail()) ++counts[k];
      });
    xs.reset();
    for (auto& t : ts) t.join();
    for (int c : counts) EXPECT_EQ(c, n);
  });
  ASSERT_EQ(fut.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  fut.get();
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(LazyList, IteratorLetsGoOfPassedCells) {
  auto endless = [] { return TL::generate([](std::size_t i) { return Tracked(int(i)); }); };
  // Nobody else holds the list: the cells passed go as the walk moves on.
  std::optional<TL> xs = endless();
  auto it = xs->begin();
  xs.reset();
  for (int i = 0; i < 10'000; ++i) ++it;
  EXPECT_EQ(it->s, Tracked(10'000).s);
  EXPECT_LT(Tracked::live.load(), 10);
  // A copy keeps its own place.
  auto at = it;
  ++it;
  EXPECT_EQ(at->s, Tracked(10'000).s);
  EXPECT_EQ(it->s, Tracked(10'001).s);
  EXPECT_FALSE(at == it);
  ++at;
  EXPECT_TRUE(at == it);
  EXPECT_EQ(at.rest().take(2), it.rest().take(2));
  at = it;
  it = decltype(it)();
  EXPECT_EQ(at->s, Tracked(10'001).s);
  // Held by someone else while walked, the cells stay; let go, they go at the next step.
  xs = endless();
  auto walk = xs->begin();
  for (int i = 0; i < 1000; ++i) ++walk;
  EXPECT_GT(Tracked::live.load(), 1000);
  xs.reset();
  ++walk;
  EXPECT_EQ(walk->s, Tracked(1001).s);
  EXPECT_LT(Tracked::live.load(), 10);
  // Stepping a list to its own tail, whether the tail is held elsewhere or not.
  TL ys = TL::fromFunction(
      10, [](std::size_t i) { return Tracked(int(i)); }, TL::LazyTail::ready(TL()));
  TL::LazyTail held = ys.drop(3).tailLazy();
  int steps = 0;
  for (; !ys.isNil(); ys = ys.tail()) ++steps;
  EXPECT_EQ(steps, 10);
  EXPECT_EQ(strings(held.force()), stringsOf(4, 10));
}

// A range-for holds its range: over the list itself every cell made stays until the loop ends;
// over the list's consuming walk only the cell it is at.
TEST(LazyList, RangeForOverConsumeHoldsOnlyItsCell) {
  const auto endless = [] { return TL::generate([](std::size_t i) { return Tracked(int(i)); }); };
  int most = 0, seen = 0;
  for (const Tracked& x : endless().take(20'000).consume()) {
    EXPECT_EQ(x.s, Tracked(seen).s);
    most = std::max(most, Tracked::live.load());
    ++seen;
  }
  EXPECT_EQ(seen, 20'000);
  EXPECT_LT(most, 10);
  EXPECT_EQ(Tracked::live.load(), 0);

  most = 0;
  for ([[maybe_unused]] const Tracked& x : endless().take(2'000)) most = std::max(most, Tracked::live.load());
  EXPECT_GE(most, 2'000);

  // A list held elsewhere is walked whole and kept; a moved one is walked once.
  TL held = TL::fromFunction(
      300, [](std::size_t i) { return Tracked(int(i)); }, TL::LazyTail::ready(TL()));
  TL copy = held;
  std::vector<std::string> out;
  for (const Tracked& x : std::move(copy).consume()) out.push_back(x.s);
  EXPECT_EQ(out, stringsOf(0, 300));
  EXPECT_EQ(strings(held), stringsOf(0, 300));
  auto walk = std::move(held).consume();
  EXPECT_EQ(std::ranges::distance(walk.begin(), walk.end()), 300);
  EXPECT_EQ(Tracked::live.load(), 0);
  for ([[maybe_unused]] int x : IL().consume()) ADD_FAILURE();
}

// Lists a thread still holds as it exits: one it took before its first cell was freed (let go
// after the thread's cell cache is gone) and one taken last (let go into it, before it goes).
thread_local std::optional<TL> cellCacheHeldFirst;
thread_local std::optional<TL> cellCacheHeldLast;

TL cellCacheShortList(int k, int n) {
  TL xs;
  for (int i = n; i > 0; --i) xs = TL::cons(Tracked(k * 100 + i), std::move(xs));
  return xs;
}

TEST(LazyList, CellsMadeOneAtATimeMoveBetweenThreads) {
  // Short lists (a cell an allocation) and lazily produced cells are made on one thread and
  // dropped on others, many more than a thread keeps for its next cells; the others then make
  // and read lists of their own from what they were given back, and exit holding some.
  static constexpr int lists = 3000, threads = 4;
  auto fut = std::async(std::launch::async, [&] {
    std::vector<std::vector<std::pair<TL, IL>>> given(threads);
    for (int t = 0; t < threads; ++t)
      for (int k = 0; k < lists; ++k) {
        IL ys = IL::iterate([](int x) { return x + 1; }, k).take(std::size_t(k % 7));
        (void)ys.length();  // its cells made
        given[std::size_t(t)].emplace_back(cellCacheShortList(k, k % 13), std::move(ys));
      }
    std::vector<std::thread> ts;
    std::vector<int> wrong(threads);
    for (int t = 0; t < threads; ++t)
      ts.emplace_back([&wrong, t, mine = std::move(given[std::size_t(t)])]() mutable {
        cellCacheHeldFirst = cellCacheShortList(-1, 3);
        mine.clear();
        for (int k = 0; k < lists; ++k) {
          const TL xs = cellCacheShortList(k, k % 13);
          const IL ys = IL::iterate([](int x) { return x + 2; }, k).take(std::size_t(k % 7));
          std::vector<std::string> want;
          for (int i = 1; i <= k % 13; ++i) want.push_back(Tracked(k * 100 + i).s);
          std::vector<int> wantYs;
          for (int i = 0; i < k % 7; ++i) wantYs.push_back(k + 2 * i);
          if (strings(xs) != want || ys.toVector() != wantYs) ++wrong[std::size_t(t)];
        }
        cellCacheHeldLast = cellCacheShortList(-2, 3);
      });
    for (auto& t : ts) t.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
  });
  ASSERT_EQ(fut.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  fut.get();
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(LazyList, CellWhoseHeadFailsLeavesNothing) {
  // The head fails as it moves into a cell of its own: the cell goes back, and the next ones
  // made read right.
  for (int k = 0; k < 3; ++k) {
    Tracked::failingMove = 0;
    EXPECT_THROW(TL::cons(Tracked(1), cellCacheShortList(k, 2)), std::runtime_error);
    Tracked::failingMove = -1;
    EXPECT_EQ(Tracked::live.load(), 0);
    EXPECT_EQ(strings(TL::cons(Tracked(1), cellCacheShortList(k, 2))),
              (std::vector<std::string>{Tracked(1).s, Tracked(k * 100 + 1).s, Tracked(k * 100 + 2).s}));
  }
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(LazyList, Show) {
  EXPECT_EQ(base::show(IL::of({1, -2, 3})), "[1,-2,3]");
  EXPECT_EQ(base::show(IL()), "[]");
  EXPECT_EQ(base::show(LazyList<char32_t>::of({U'a', U'b'})), "\"ab\"");
  EXPECT_EQ(base::show(base::Lazy<int>([] { return -5; })), "-5");
}

}  // namespace
