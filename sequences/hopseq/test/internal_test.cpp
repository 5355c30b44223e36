#include "hopseq/internal.hpp"

#include <gtest/gtest.h>
#include <sys/single_threaded.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/exception.hpp"
#include "support.hpp"

namespace {

using base::LazyList;
using hopseq::Hopseq;
using L = LazyList<int>;
using H = Hopseq<int>;

using hopseq_test::elems;
using hopseq_test::list;

// A difference list whose read-out raises once reached.
H boom() {
  return hopseq::UnsafeHopseq<int>([](H::Tail) -> L { base::error("reached"); });
}
// A list whose first cell raises when demanded.
L::LazyTail boomTail() {
  return L::LazyTail([]() -> L { base::error("tail reached"); });
}

TEST(Hopseq, BuildingAndReadingOut) {
  struct Case {
    const char* name;
    H d;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"empty", hopseq::empty<int>(), {}},
      {"singleton", hopseq::singleton(1), {1}},
      {"append", hopseq::append(list({1, 2}), list({3})), {1, 2, 3}},
      {"append empty left", hopseq::append(H(), list({1, 2})), {1, 2}},
      {"append empty right", hopseq::append(list({1, 2}), H()), {1, 2}},
      {"cons of snoc", hopseq::cons(0, hopseq::snoc(list({1}), 2)), {0, 1, 2}},
      {"replicate 3", hopseq::replicate(3, 7), {7, 7, 7}},
      {"replicate 0", hopseq::replicate(0, 7), {}},
      {"replicate -5", hopseq::replicate(-5, 7), {}},
      {"intercalate",
       hopseq::intercalate(list({0}), LazyList<H>::of({list({1}), list({2, 3}), list({4})})),
       {1, 0, 2, 3, 0, 4}},
      {"intercalate none", hopseq::intercalate(list({0}), LazyList<H>()), {}},
      {"intercalate one", hopseq::intercalate(list({0}), LazyList<H>::of({list({5, 6})})), {5, 6}},
      {"map", hopseq::map([](int x) { return x + 1; }, list({1, 2})), {2, 3}},
      {"concat finite", hopseq::concat(LazyList<H>::of({list({1}), H(), list({2, 3})})), {1, 2, 3}},
      {"unfoldr bounded",
       hopseq::unfoldr(
           [](int n) -> std::optional<std::pair<int, int>> {
             if (n == 3) return std::nullopt;
             return std::pair{n, n + 1};
           },
           0),
       {0, 1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(elems(c.d), c.want) << c.name;
  EXPECT_EQ(hopseq::apply(list({1, 2}), L::of({3, 4})).toVector(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(Hopseq, SnocsKeepInsertionOrder) {
  H d;
  for (int i = 0; i < 1000; ++i) d = hopseq::snoc(d, i);
  std::vector<int> want(1000);
  for (int i = 0; i < 1000; ++i) want[i] = i;
  EXPECT_EQ(elems(d), want);
  // A value is reusable: a second read-out gives the same elements.
  EXPECT_EQ(elems(d), want);
}

TEST(Hopseq, SnocsOfOverAlignedElementsStayAligned) {
  // Elements live right after their run's header, which must keep their alignment whatever the
  // run's size: every slot of runs from the first to the largest is checked where it lies.
  struct alignas(64) Wide {
    int v;
  };
  Hopseq<Wide> d;
  for (int i = 0; i < 300; ++i) d = hopseq::snoc(std::move(d), Wide{i});
  int next = 0;
  bool aligned = true;
  hopseq::foldlPrime(
      [&](int, const Wide& w) {
        aligned = aligned && reinterpret_cast<std::uintptr_t>(&w) % alignof(Wide) == 0;
        EXPECT_EQ(w.v, next++);
        return 0;
      },
      0, d);
  EXPECT_EQ(next, 300);
  EXPECT_TRUE(aligned);
}

// Throws from its move constructor while `failMoves` is set, so that a snoc fails half-way.
struct Fragile {
  static inline bool failMoves = false;
  std::string s;
  explicit Fragile(std::string v) : s(std::move(v)) {}
  Fragile(const Fragile&) = default;
  Fragile(Fragile&& o) : s(o.s) {
    if (failMoves) throw std::runtime_error("move");
  }
};

std::vector<std::string> strings(const Hopseq<Fragile>& d) {
  std::vector<std::string> out;
  for (const Fragile& f : hopseq::toList(d)) out.push_back(f.s);
  return out;
}

TEST(Hopseq, SnocsOntoSharedValuesStayApart) {
  // Every value keeps its own elements, whichever of them is extended, copied, moved or
  // extended twice; long strings make a lost or doubled element visible to the leak checker.
  using S = std::vector<std::string>;
  auto word = [](int i) { return "a long element that lives on the heap #" + std::to_string(i); };
  Hopseq<Fragile> base;
  for (int i = 0; i < 3; ++i) base = hopseq::snoc(base, Fragile(word(i)));
  Hopseq<Fragile> a = hopseq::snoc(base, Fragile(word(10)));
  Hopseq<Fragile> b = hopseq::snoc(base, Fragile(word(20)));  // a took the slot after base
  Hopseq<Fragile> a2 = hopseq::snoc(a, Fragile(word(11)));
  Hopseq<Fragile> kept = a2;
  Hopseq<Fragile> moved = hopseq::snoc(std::move(a2), Fragile(word(12)));  // kept still holds it
  Hopseq<Fragile> alone = hopseq::snoc(Hopseq<Fragile>(b), Fragile(word(21)));
  const S front = {word(0), word(1), word(2)};
  auto with = [&front](S more) {
    S all = front;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  EXPECT_EQ(strings(base), front);
  EXPECT_EQ(strings(a), with({word(10)}));
  EXPECT_EQ(strings(b), with({word(20)}));
  EXPECT_EQ(strings(kept), with({word(10), word(11)}));
  EXPECT_EQ(strings(moved), with({word(10), word(11), word(12)}));
  EXPECT_EQ(strings(alone), with({word(20), word(21)}));
  EXPECT_EQ(hopseq::length(b), 4);

  // A failed snoc leaves no half-built element behind, and the slot is taken by the next one.
  Fragile bad(word(30));
  Fragile::failMoves = true;
  EXPECT_THROW(hopseq::snoc(base, bad), std::runtime_error);
  EXPECT_THROW(hopseq::snoc(moved, bad), std::runtime_error);
  Fragile::failMoves = false;
  EXPECT_EQ(strings(hopseq::snoc(moved, bad)), with({word(10), word(11), word(12), word(30)}));
}

TEST(Hopseq, AnAccumulatorsReferencesAllGo) {
  // `d = snoc(d, x)` leaves d holding several references to its run; moved into the next snoc
  // (taking the slot in place, or starting a run when this one is full) or copied first, every
  // value keeps its own elements and each is freed once (leak checker).
  auto word = [](int i) { return "a long element that lives on the heap #" + std::to_string(i); };
  for (int fill : {3, 4, 12, 100}) {
    SCOPED_TRACE(fill);
    std::vector<std::string> want;
    Hopseq<Fragile> d;
    for (int i = 0; i < fill; ++i) {
      d = hopseq::snoc(d, Fragile(word(i)));
      want.push_back(word(i));
    }
    Hopseq<Fragile> alone = hopseq::snoc(std::move(d), Fragile(word(-1)));  // d held every reference
    want.push_back(word(-1));
    const Hopseq<Fragile> kept = alone;
    Hopseq<Fragile> shared = hopseq::snoc(Hopseq<Fragile>(kept), Fragile(word(-2)));  // a copy does not
    alone = hopseq::snoc(std::move(alone), Fragile(word(-3)));
    EXPECT_EQ(strings(kept), want);
    want.push_back(word(-2));
    EXPECT_EQ(strings(shared), want);
    want.back() = word(-3);
    EXPECT_EQ(strings(alone), want);
  }
}

TEST(Hopseq, SnocsFromSeveralThreadsOntoOneValue) {
  // Each thread extends the same shared value; the slots after it go to one of them only.
  constexpr int threads = 4, each = 2000;
  H shared;
  for (int i = 0; i < 5; ++i) shared = hopseq::snoc(shared, i);
  std::vector<H> built(threads);
  {
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t)
      ts.emplace_back([&, t] {
        H d = shared;
        for (int i = 0; i < each; ++i) d = hopseq::snoc(d, 1000 * (t + 1) + i % 1000);
        built[t] = d;
      });
    for (auto& t : ts) t.join();
  }
  for (int t = 0; t < threads; ++t) {
    std::vector<int> want = {0, 1, 2, 3, 4};
    for (int i = 0; i < each; ++i) want.push_back(1000 * (t + 1) + i % 1000);
    EXPECT_EQ(elems(built[t]), want) << t;
  }
  EXPECT_EQ(elems(shared), (std::vector<int>{0, 1, 2, 3, 4}));
}

// Values extended from one another in every way a slot can be claimed (the accumulator copied,
// moved, branched from, a failed snoc) and then, once several threads run, from four threads at
// once onto one of them; each mismatch is named on stderr. The slots are claimed with plain
// stores while the process runs one thread and by compare-and-swap once it runs several, so this
// is run before and after the first thread is made.
int snocFaults() {
  int faults = 0;
  auto expect = [&faults](const char* what, const std::vector<int>& got, const std::vector<int>& want) {
    if (got != want) {
      ++faults;
      std::string line = std::string(what) + ":";
      for (int x : got) line += " " + std::to_string(x);
      line += ", wanted";
      for (int x : want) line += " " + std::to_string(x);
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  };
  H front;
  for (int i = 0; i < 3; ++i) front = hopseq::snoc(front, i);
  H a = hopseq::snoc(front, 10);
  H b = hopseq::snoc(front, 20);  // a took the slot after front
  H a2 = hopseq::snoc(a, 11);
  H kept = a2;
  H moved = hopseq::snoc(std::move(a2), 12);
  expect("front", elems(front), {0, 1, 2});
  expect("a", elems(a), {0, 1, 2, 10});
  expect("b", elems(b), {0, 1, 2, 20});
  expect("kept", elems(kept), {0, 1, 2, 10, 11});
  expect("moved", elems(moved), {0, 1, 2, 10, 11, 12});
  // A run filled by an accumulator and then extended by each of several threads from the same
  // value: one of them takes the slots in place, the others start runs of their own.
  H shared;
  std::vector<int> want;
  for (int i = 0; i < 100; ++i) {
    shared = hopseq::snoc(shared, i);
    want.push_back(i);
  }
  constexpr int threads = 4, each = 500;
  std::vector<H> built(threads);
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; ++t)
    ts.emplace_back([&, t] {
      H d = shared;
      for (int i = 0; i < each; ++i) d = hopseq::snoc(d, 1000 * (t + 1) + i);
      built[std::size_t(t)] = d;
    });
  for (auto& t : ts) t.join();
  for (int t = 0; t < threads; ++t) {
    std::vector<int> w = want;
    for (int i = 0; i < each; ++i) w.push_back(1000 * (t + 1) + i);
    expect("a thread's value", elems(built[std::size_t(t)]), w);
  }
  expect("shared", elems(shared), want);
  expect("moved, after the threads", elems(hopseq::snoc(moved, 13)), {0, 1, 2, 10, 11, 12, 13});
  expect("b, after the threads", elems(hopseq::snoc(b, 21)), {0, 1, 2, 20, 21});
  return faults;
}

TEST(HopseqDeathTest, SnocsBeforeAndAfterTheFirstThread) {
  // A fresh process, which runs one thread until snocFaults makes more.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!__libc_single_threaded) std::exit(100);
        std::exit(snocFaults());
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Hopseq, SnocsOnceSeveralThreadsRun) {
  std::thread([] {}).join();
  ASSERT_FALSE(__libc_single_threaded);
  EXPECT_EQ(snocFaults(), 0);
}

TEST(Hopseq, BuildingAtRandomMatchesAPlainVector) {
  // Values built from each other in any order, by every building operation (the accumulator
  // copied, moved or branched from), read by the lazy list and by the strict walk alike.
  std::mt19937 rng(38);
  std::vector<std::pair<H, std::vector<int>>> pool = {{H(), {}}};
  auto pick = [&]() -> std::size_t { return rng() % pool.size(); };
  for (int step = 0; step < 3000; ++step) {
    auto [d, want] = pool[pick()];
    const int x = step;
    switch (rng() % 6) {
      case 0:
        d = hopseq::snoc(d, x);
        want.push_back(x);
        break;
      case 1:
        d = hopseq::snoc(std::move(d), x);
        want.push_back(x);
        break;
      case 2:
        d = hopseq::cons(x, d);
        want.insert(want.begin(), x);
        break;
      case 3: {
        const auto& [e, more] = pool[pick()];
        d = hopseq::append(d, e);
        want.insert(want.end(), more.begin(), more.end());
        break;
      }
      case 4:
        d = hopseq::append(d, hopseq::replicate(2, x));
        want.insert(want.end(), 2, x);
        break;
      default:
        // A run of snocs onto one accumulator.
        for (int i = 0; i < 20; ++i) {
          d = hopseq::snoc(std::move(d), x + i);
          want.push_back(x + i);
        }
    }
    // Bounded lengths keep the pool's read-outs cheap.
    if (want.size() > 400) continue;
    pool.emplace_back(std::move(d), std::move(want));
  }
  for (const auto& [d, want] : pool) {
    ASSERT_EQ(elems(d), want);
    ASSERT_EQ(base::Foldable<hopseq::HopseqF>::toList(d), want);
  }
}

TEST(Hopseq, DeepNestingReadsAndFreesWithoutRecursion) {
  // Deep enough that any recursion on the nesting would overflow the stack under ASan.
  constexpr int n = 300000;
  H left, right;
  for (int i = 0; i < n; ++i) left = hopseq::append(left, hopseq::singleton(i));
  // Right nesting keeps the walker's stack flat; a smaller count shows its order.
  for (int i = 0; i < n / 10; ++i) right = hopseq::cons(i, right);
  long long sum = 0;
  std::size_t count = 0;
  for (int x : hopseq::toList(left)) sum += x, ++count;
  EXPECT_EQ(count, std::size_t(n));
  EXPECT_EQ(sum, (long long)n * (n - 1) / 2);
  EXPECT_EQ(hopseq::length(left), n);
  H snocs;
  for (int i = 0; i < n; ++i) snocs = hopseq::snoc(snocs, i);
  EXPECT_EQ(hopseq::toList(snocs).drop(n - 1).head(), n - 1);
  EXPECT_EQ(hopseq::length(snocs), n);
  snocs = H();
  EXPECT_EQ(hopseq::toList(right).length(), std::size_t(n / 10));
  // A read-out dropped early still frees its pending work in loops.
  { auto l = hopseq::toList(left).drop(2); }
  left = H();
  right = H();
}

TEST(Hopseq, LaterPartsAreReachedOnlyOnDemand) {
  EXPECT_EQ(hopseq::head(hopseq::append(list({1}), boom())), 1);
  EXPECT_EQ(hopseq::toList(hopseq::cons(1, boom())).head(), 1);
  // The list applied to is never looked at while the elements last.
  EXPECT_EQ(hopseq::apply(list({1, 2}), boomTail()).take(2).toVector(), (std::vector<int>{1, 2}));
  // Endless: concat of endless pieces and an endless unfold.
  auto ones = hopseq::concat(LazyList<H>::repeat(hopseq::singleton(1)));
  EXPECT_EQ(hopseq::toList(ones).take(5).toVector(), (std::vector<int>(5, 1)));
  auto nats = hopseq::unfoldr([](int n) { return std::optional(std::pair{n, n + 1}); }, 0);
  EXPECT_EQ(hopseq::toList(nats).take(5).toVector(), (std::vector<int>{0, 1, 2, 3, 4}));
  // Endless pieces that are all empty after a first element still give the first one.
  auto cat = hopseq::concat(LazyList<H>::cons(list({9}), LazyList<H>::repeat(H())));
  EXPECT_EQ(hopseq::head(cat), 9);
  EXPECT_THROW(hopseq::toList(hopseq::append(list({1}), boom())).drop(1), base::ErrorCall);
}

TEST(Hopseq, WrappedFunctionsAreTakenAsTheyAre) {
  auto seven = hopseq::UnsafeHopseq<int>([](H::Tail) { return L::of({7}); });
  EXPECT_EQ(elems(hopseq::append(seven, hopseq::singleton(1))), (std::vector<int>{7}));
  auto twice = hopseq::UnsafeHopseq<int>([](H::Tail t) { return L::cons(1, L::cons(1, t)); });
  EXPECT_EQ(elems(hopseq::snoc(twice, 2)), (std::vector<int>{1, 1, 2}));
  // The strict folds hand what follows a wrapped function over to it as a list: the rest of a
  // run, of a concat's pieces and of an append.
  struct Case {
    const char* name;
    H d;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"run after", hopseq::snoc(hopseq::snoc(twice, 2), 3), {1, 1, 2, 3}},
      {"pieces after", hopseq::concat(LazyList<H>::of({list({5}), twice, list({6}), twice})), {5, 1, 1, 6, 1, 1}},
      {"append after", hopseq::append(hopseq::append(list({4}), twice), hopseq::snoc(list({7}), 8)), {4, 1, 1, 7, 8}},
      {"ignoring the rest", hopseq::snoc(hopseq::append(seven, list({1})), 2), {7}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(elems(c.d), c.want) << c.name;
    EXPECT_EQ(base::Foldable<hopseq::HopseqF>::toList(c.d), c.want) << c.name;
  }
  EXPECT_EQ(hopseq::unsafeApplyHopseq(list({1}))(L::LazyTail::ready(L::of({2}))).toVector(), (std::vector<int>{1, 2}));
}

TEST(Hopseq, HeadTailAndViews) {
  struct Case {
    const char* name;
    H d;
    std::string message;
  };
  for (auto [fn, message] : {std::pair{0, "Data.Hopseq.head: empty Hopseq"}, {1, "Data.Hopseq.tail: empty Hopseq"}}) {
    for (const H& d : {H(), hopseq::replicate(0, 1), list({})}) {
      try {
        if (fn == 0)
          hopseq::head(d);
        else
          hopseq::tail(d);
        ADD_FAILURE() << "no error for " << message;
      } catch (const base::ErrorCall& e) {
        EXPECT_STREQ(e.what(), message);
        ASSERT_NE(e.location(), nullptr);
        EXPECT_EQ(*e.location(), "Data.Hopseq.Internal");
      }
      EXPECT_TRUE(std::holds_alternative<hopseq::Nil>(hopseq::view(d)));
    }
  }
  EXPECT_TRUE(hopseq::tail(list({1})).isNil());
  auto v = hopseq::view(list({1, 2, 3}));
  ASSERT_TRUE(std::holds_alternative<hopseq::Cons<int>>(v));
  EXPECT_EQ(std::get<hopseq::Cons<int>>(v).x, 1);
  EXPECT_EQ(std::get<hopseq::Cons<int>>(v).xs.toVector(), (std::vector<int>{2, 3}));
}

TEST(Hopseq, FoldrIsLazyInTheRest) {
  auto rebuild = [](int x, base::Lazy<L> rest) { return L::cons(x, L::LazyTail([rest] { return *rest; })); };
  EXPECT_EQ(hopseq::foldr(rebuild, L(), list({1, 2, 3})).toVector(), (std::vector<int>{1, 2, 3}));
  // Stopping at the first element never reaches the raising rest.
  auto first = [](int x, base::Lazy<int>) { return x; };
  EXPECT_EQ(hopseq::foldr(first, 0, hopseq::append(list({4}), boom())), 4);
}

TEST(Hopseq, ShowAndCompare) {
  EXPECT_EQ(base::show(list({1, 2, 3})), "fromList [1,2,3]");
  EXPECT_EQ(base::showPrec(11, list({1, 2, 3})), "(fromList [1,2,3])");
  EXPECT_EQ(base::showPrec(10, H()), "fromList []");
  EXPECT_EQ(base::show(hopseq::fromList(LazyList<char32_t>::of({U'a', U'b'}))), "fromList \"ab\"");
  EXPECT_TRUE(list({1, 2}) == hopseq::snoc(hopseq::singleton(1), 2));
  EXPECT_FALSE(list({1, 2}) == list({1, 2, 0}));
  EXPECT_TRUE(list({1, 2}) < list({1, 2, 0}));
  EXPECT_TRUE(list({2}) > list({1, 9}));
}

}  // namespace
