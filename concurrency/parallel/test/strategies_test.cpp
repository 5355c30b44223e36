/*
 * Checks Eval strategies by their visible effects: how many thunks ran, how many sparks were asked
 * for, and that the result still stands for the input. using_ applies a strategy to a deferred
 * value and returns a lazy result, which the tests force only after reading the counts they care
 * about. Thunks count their runs in shared atomics because a sparked one may run on another
 * thread. Sparks are measured as a difference taken around a call, so the counters' starting
 * values do not matter.
 */
#include "parallel/strategies.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

#include "rt/spark.hpp"

// A namespace of its own: what the directive brings in reaches no other file of a batch.
namespace strategies_test {
using namespace parallel::strategies;
using base::Lazy;

namespace {

// A pair whose construction and components are counted thunks, to see how far a strategy goes.
struct CountedPair {
  std::shared_ptr<std::atomic<int>> outer = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> inner = std::make_shared<std::atomic<int>>(0);
  using P = std::pair<Lazy<int>, Lazy<int>>;
  Lazy<P> value() const {
    auto o = outer, i = inner;
    // Building the pair adds 1 to outer and leaves both parts deferred; each part adds 1 to inner
    // when forced. Full evaluation therefore gives outer 1 and inner 2. The lambdas hold their own
    // references to the counters, so they stay valid after the CountedPair is gone.
    return Lazy<P>([o, i] {
      ++*o;
      auto part = [i](int v) { return Lazy<int>([i, v] { return ++*i, v; }); };
      return P(part(1), part(2));
    });
  }
};

TEST(Strategies, HowFarEachBasicStrategyEvaluates) {
  using P = CountedPair::P;
  struct Case {
    const char* name;
    Strategy<P> s;
    int outer, inner;
  };
  // In dot, the left strategy decides whether the right one gets to run: r0 demands nothing, so
  // rseq behind it has no effect (0, 0), while rseq demands the result of rdeepseq and so
  // evaluates the whole pair (1, 2).
  for (const Case& c : {Case{"r0", r0S<P>(), 0, 0}, Case{"rseq", rseqS<P>(), 1, 0},
                        Case{"rdeepseq", rdeepseqS<P>(), 1, 2}, Case{"dot r0 rseq", dot(r0S<P>(), rseqS<P>()), 0, 0},
                        Case{"dot rseq rdeepseq", dot(rseqS<P>(), rdeepseqS<P>()), 1, 2}}) {
    SCOPED_TRACE(c.name);
    CountedPair k;
    Lazy<P> x = k.value();
    Lazy<P> y = using_(x, c.s);
    // The counts must be read before y is forced below, as that builds the pair even under r0.
    EXPECT_EQ(k.outer->load(), c.outer);
    EXPECT_EQ(k.inner->load(), c.inner);
    EXPECT_EQ(y.force().second.force(), 2);  // the result stands for x
  }
}

TEST(Strategies, SparkingStrategiesNeverChangeTheValue) {
  CountedPair k;
  // Adding created and dropped counts a spark request once, whichever way it ended.
  auto before = rt::sparkCounters().created + rt::sparkCounters().dropped;
  Lazy<CountedPair::P> x = k.value();
  Lazy<CountedPair::P> y = using_(x, rparS<CountedPair::P>());
  auto after = rt::sparkCounters().created + rt::sparkCounters().dropped;
  EXPECT_EQ(after, before + 1);
  EXPECT_EQ(y.force().first.force(), 1);
  EXPECT_EQ(k.outer->load(), 1);  // once, whoever computed it

  // Demanded at once: the demanding thread runs the strategy if the spark has not.
  CountedPair k2;
  Lazy<CountedPair::P> z = using_(k2.value(), Strategy<CountedPair::P>([](Lazy<CountedPair::P> v) {
                                    return rparWith(rdeepseqS<CountedPair::P>(), std::move(v));
                                  }));
  EXPECT_EQ(z.force().first.force() + z.force().second.force(), 3);
  EXPECT_EQ(k2.outer->load(), 1);
  // The strategy forces both parts, and the reads above reuse the kept results: 2 runs, not 4.
  EXPECT_EQ(k2.inner->load(), 2);
}

TEST(Strategies, AFailureIsRaisedWhereDemanded) {
  Lazy<int> bad([]() -> int { throw base::ErrorCall("bad"); });
  Lazy<int> y = using_(bad, Strategy<int>([](Lazy<int> v) { return rparWith(rseqS<int>(), std::move(v)); }));
  // using_ returned normally although the element raises; the error waits in y until it is forced.
  // With rseqS the evaluation happens inside using_, so the call itself raises, and r0S never
  // touches the value.
  EXPECT_THROW((void)y.force(), base::ErrorCall);
  EXPECT_THROW((void)using_(bad, rseqS<int>()), base::ErrorCall);
  EXPECT_NO_THROW((void)using_(bad, r0S<int>()));
}

TEST(Strategies, ComputationsAndOperators) {
  Eval<int> m = bind(pure(2), [](int x) { return fmap([](int y) { return y * 10; }, pure(x + 1)); });
  // x is 2, so the inner computation maps 3 to 3 * 10 = 30.
  EXPECT_EQ(runEval(m), 30);
  // runEvalIO gives back an action, and the second pair of parentheses runs it. Subtraction shows
  // the argument order: 5 - 3 = 2.
  EXPECT_EQ(runEvalIO(liftA2([](int a, int b) { return a - b; }, pure(5), pure(3)))(), 2);
  std::atomic<int> runs{0};
  Lazy<int> x([&runs] { return ++runs, 4; });
  // The strategy has evaluated x before the function reads runs, giving 1 + 4 = 5. Without that,
  // the read could come first and give 0 + 4.
  EXPECT_EQ(applySeq([&](const Lazy<int>& z) { return runs.load() + z.force(); }, rseqS<int>(), x), 5);
  Lazy<int> w([] { return 7; });
  EXPECT_EQ(applyPar([](const Lazy<int>& z) { return z; }, rseqS<int>(), w).force(), 7);
  auto twice = [](const Lazy<int>& v) { return v.force() * 2; };
  auto show = [](const Lazy<int>& v) { return v.force() + 100; };
  // twice runs first in all four forms, though compose takes it last and pipe takes it first: 7 *
  // 2 = 14, then 14 + 100 = 114. The wrong order would give (7 + 100) * 2 = 214.
  EXPECT_EQ(composeSeq(show, rseqS<int>(), twice, w), 114);
  EXPECT_EQ(composePar(show, rseqS<int>(), twice, w), 114);
  EXPECT_EQ(pipeSeq(twice, rseqS<int>(), show, w), 114);
  EXPECT_EQ(pipePar(twice, rseqS<int>(), show, w), 114);
  EXPECT_EQ(seqThen(x, 1) + parThen(w, 2) + demanding(3, x) + sparking(4, w), 10);
}

}  // namespace

namespace {

List<int> numbers(int n, std::shared_ptr<std::atomic<int>> runs) {
  std::vector<Lazy<int>> v;
  for (int i = 0; i < n; ++i) v.emplace_back([runs, i] { return ++*runs, i; });
  return List<int>::fromVector(std::move(v));
}

TEST(ListStrategies, EveryElementInOrder) {
  auto runs = std::make_shared<std::atomic<int>>(0);
  List<int> xs = using_(Lazy<List<int>>::ready(numbers(3, runs)), evalList(rseqS<int>())).force();
  EXPECT_EQ(runs->load(), 3);
  std::vector<int> got;
  for (const Lazy<int>& x : xs) got.push_back(x.force());
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2}));

  auto c0 = rt::sparkCounters();
  auto before = c0.created + c0.dropped;
  List<int> ys = using_(Lazy<List<int>>::ready(numbers(3, runs)), parList(rseqS<int>())).force();
  auto c1 = rt::sparkCounters();
  EXPECT_EQ(c1.created + c1.dropped, before + 3);
  EXPECT_EQ(ys.length(), 3u);
  EXPECT_TRUE(using_(Lazy<List<int>>::ready(List<int>()), parList(rseqS<int>())).force().empty());
}

TEST(ListStrategies, ParMapAndLongLists) {
  List<int> xs = List<int>::fromVector({Lazy<int>::ready(1), Lazy<int>::ready(2)});
  List<int> ys = parMap(
      rdeepseqS<int>(), [](int x) { return x * 10; }, xs);
  EXPECT_EQ(ys.head().force() + ys.tail().head().force(), 30);
  auto runs = std::make_shared<std::atomic<int>>(0);
  // With a million cells, a strategy that used a stack frame per element would be likely to
  // exhaust the stack.
  List<int> big = using_(Lazy<List<int>>::ready(numbers(1000000, runs)), evalList(r0S<int>())).force();
  EXPECT_EQ(big.length(), 1000000u);
  EXPECT_EQ(runs->load(), 0);
}

}  // namespace

namespace {

TEST(ListStrategies, ChunksMakeOneSparkEach) {
  struct Case {
    std::int64_t chunkSize;
    int length;
    std::uint64_t sparks;
  };
  // The spark count is the length divided by the chunk size, rounded up: 7 elements in threes make
  // pieces of 3, 3 and 1. A chunk size of 0 acts as 1, an empty list makes no spark, and a chunk
  // larger than the list makes one.
  for (const Case& c : {Case{3, 7, 3}, Case{1, 4, 4}, Case{0, 4, 4}, Case{3, 0, 0}, Case{10, 3, 1}}) {
    SCOPED_TRACE(c.chunkSize);
    auto runs = std::make_shared<std::atomic<int>>(0);
    auto c0 = rt::sparkCounters();
    List<int> ys =
        using_(Lazy<List<int>>::ready(numbers(c.length, runs)), parListChunk(c.chunkSize, rseqS<int>())).force();
    auto c1 = rt::sparkCounters();
    EXPECT_EQ(c1.created + c1.dropped - c0.created - c0.dropped, c.sparks);
    std::vector<int> got;
    for (const Lazy<int>& y : ys) got.push_back(y.force());
    // ASSERT rather than EXPECT: a short result has to stop the test before got[i] reads past the
    // end.
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.length));
    for (int i = 0; i < c.length; ++i) EXPECT_EQ(got[i], i);
  }
}

TEST(ListStrategies, EvalSeqWorksWhenBuilt) {
  auto runs = std::make_shared<std::atomic<int>>(0);
  Lazy<List<int>> xs = Lazy<List<int>>::ready(numbers(2, runs));
  Eval<Lazy<List<int>>> m =
      evalSeq(parallel::seq::Strategy<List<int>>(parallel::seq::seqList<int>(parallel::seq::rseq<int>)), xs);
  // Read before runEval, so the 2 runs can only come from building m.
  EXPECT_EQ(runs->load(), 2);
  EXPECT_EQ(runEval(m).force().length(), 2u);
}

}  // namespace

}  // namespace strategies_test
