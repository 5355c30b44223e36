// Strategies over parts of lists, rolling windows, tuples and traversable containers.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "base/exception.hpp"
#include "parallel/strategies.hpp"
#include "rt/spark.hpp"

// A namespace of its own: what the directive brings in reaches no other file of a batch.
namespace structures_test {
using namespace parallel::strategies;
using base::Lazy;

namespace {

std::uint64_t sparksSoFar() {
  auto c = rt::sparkCounters();
  return c.created + c.dropped;
}

// A list of n elements made on demand, counting the cells produced and the elements evaluated.
struct Source {
  // Atomic because sparked elements may be evaluated on worker threads while the test reads the
  // counts.
  std::shared_ptr<std::atomic<int>> cells = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
  Lazy<List<int>> list(int n) const {
    auto c = cells, r = runs;
    return Lazy<List<int>>([c, r, n] {
      return List<int>::unfoldr(
          [c, r, n](int i) -> std::optional<std::pair<Lazy<int>, int>> {
            // The step that finds the end is counted too, so walking a whole list of n adds n + 1:
            // a list of 2 counts 3.
            ++*c;
            // This equality is the only end test and i starts at 0, so n must not be negative.
            if (i == n) return std::nullopt;
            return std::pair{Lazy<int>([r, i] { return ++*r, i; }), i + 1};
          },
          0);
    });
  }
};

// Walks the list to its end and forces each element, so any count of what a strategy did has to be
// read beforehand.
std::vector<int> values(const List<int>& xs) {
  std::vector<int> out;
  for (const Lazy<int>& x : xs) out.push_back(x.force());
  return out;
}
std::vector<int> upTo(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

TEST(ListPartStrategies, HowMuchOfTheListEachFormReaches) {
  struct Case {
    const char* name;
    Strategy<List<int>> s;
    int length;
    int cells;  // produced while the strategy ran
    // A value of -1 skips the check, because sparked elements may or may not have run by the time
    // the count is read.
    int runs;   // elements evaluated
    std::uint64_t sparks;
  };
  // evalListN with a count of 0 or less reaches no cell, but evalListNth treats a negative index
  // as 0, so -3 still costs one cell and one run. Index 2 walks three cells and evaluates only the
  // last of them. Index 5 of 5 takes a sixth step, finds the end and evaluates nothing.
  const Case cases[] = {
      {"evalListN 0", evalListN(0, rseqS<int>()), 5, 0, 0, 0},
      {"evalListN -1", evalListN(-1, rseqS<int>()), 5, 0, 0, 0},
      {"evalListN 2", evalListN(2, rseqS<int>()), 5, 2, 2, 0},
      {"evalListN 3 of 2", evalListN(3, rseqS<int>()), 2, 3, 2, 0},
      {"parListN 2", parListN(2, rseqS<int>()), 5, 2, -1, 2},
      {"evalListNth 0", evalListNth(0, rseqS<int>()), 5, 1, 1, 0},
      {"evalListNth -3", evalListNth(-3, rseqS<int>()), 5, 1, 1, 0},
      {"evalListNth 2", evalListNth(2, rseqS<int>()), 5, 3, 1, 0},
      {"evalListNth 5 of 5", evalListNth(5, rseqS<int>()), 5, 6, 0, 0},
      {"parListNth 1", parListNth(1, rseqS<int>()), 5, 2, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source src;
    auto before = sparksSoFar();
    Lazy<List<int>> out = using_(src.list(c.length), c.s);
    EXPECT_EQ(src.cells->load(), c.cells);
    if (c.runs >= 0) {
      EXPECT_EQ(src.runs->load(), c.runs);
    }
    EXPECT_EQ(sparksSoFar() - before, c.sparks);
    // However little or much was evaluated, the result must hold the same elements in the same
    // order.
    EXPECT_EQ(values(out.force()), upTo(c.length));
  }
  // A count of zero does not even look at the list.
  Lazy<List<int>> raising([]() -> List<int> { base::error("list evaluated"); });
  EXPECT_NO_THROW((void)using_(raising, evalListN(0, rseqS<int>())));
}

TEST(ListPartStrategies, SplitAtHandsEachPartToItsStrategy) {
  struct Case {
    std::int64_t n;
    int length;
    std::size_t first, rest;
  };
  // A split point of 0 or less gives an empty prefix, so -1 on 3 elements makes 0 and 3. One past
  // the end gives an empty rest, so 9 on 4 makes 4 and 0.
  for (const Case& c : {Case{2, 5, 2, 3}, Case{0, 5, 0, 5}, Case{-1, 3, 0, 3}, Case{9, 4, 4, 0}}) {
    SCOPED_TRACE(c.n);
    Source src;
    auto lengths = std::make_shared<std::vector<std::size_t>>();
    // A strategy in its own right: it forces its part, notes the length and hands the same list
    // on. Both parts use it, so the log also shows that the prefix is handled before the rest.
    auto record = [lengths](Lazy<List<int>> l) {
      lengths->push_back(l.force().length());
      return pure(std::move(l));
    };
    Lazy<List<int>> out = using_(src.list(c.length), evalListSplitAt<int>(c.n, record, record));
    EXPECT_EQ(*lengths, (std::vector<std::size_t>{c.first, c.rest}));
    EXPECT_EQ(values(out.force()), upTo(c.length));
  }
  // The parallel form sparks both parts, the prefix first, and builds nothing in the caller.
  Source src;
  auto before = sparksSoFar();
  Lazy<List<int>> out = using_(src.list(6), parListSplitAt<int>(2, evalList(rseqS<int>()), evalList(rseqS<int>())));
  // One spark for each part, however many elements it holds, since evalList inside a part sparks
  // nothing.
  EXPECT_EQ(sparksSoFar() - before, 2u);
  EXPECT_EQ(values(out.force()), upTo(6));
}

TEST(ListPartStrategies, ChunkCutsIntoEqualPiecesButTheLast) {
  auto lengths = [](const base::LazyList<base::LazyList<int>>& cs) {
    std::vector<std::size_t> out;
    for (const auto& c : cs) out.push_back(c.length());
    return out;
  };
  auto seven = base::LazyList<int>::fromVector(upTo(7));
  EXPECT_EQ(lengths(chunk(3, seven)), (std::vector<std::size_t>{3, 3, 1}));
  EXPECT_EQ(lengths(chunk(7, seven)), (std::vector<std::size_t>{7}));
  EXPECT_EQ(lengths(chunk(1, base::LazyList<int>::of({1, 2}))), (std::vector<std::size_t>{1, 1}));
  EXPECT_TRUE(chunk(3, base::LazyList<int>()).empty());
  EXPECT_EQ(chunk(3, seven).tail().head().toVector(), (std::vector<int>{3, 4, 5}));
  // The error comes from the call itself, before any chunk is asked for. This differs from
  // parListChunk, which accepts a size of 0.
  EXPECT_THROW(chunk(0, seven), base::ErrorCall);
  // Endless input: chunks come as they are reached.
  auto nats = base::LazyList<int>::iterate([](int x) { return x + 1; }, 0);
  // Dropping three chunks of 2 passes over 0 to 5, so the next chunk is {6, 7}.
  EXPECT_EQ(chunk(2, nats).drop(3).head().toVector(), (std::vector<int>{6, 7}));
}

}  // namespace

namespace {

TEST(RollingWindow, EachDemandHandlesTheElementAhead) {
  Source src;
  auto before = sparksSoFar();
  Lazy<List<int>> r = using_(src.list(5), parBuffer(2, rseqS<int>()));
  // using_ has only set up the deferred result; the first cell and spark come with r.force()
  // below.
  EXPECT_EQ(sparksSoFar() - before, 0u);
  EXPECT_EQ(src.cells->load(), 0);
  std::vector<std::uint64_t> perDemand;
  // Points into the list that r holds, so r must stay alive for the whole walk.
  const List<int>* cell = &r.force();
  for (int i = 0; i < 5; ++i) {
    // On the first pass the difference covers r.force(). On later passes it covers the single step
    // to the tail, because before is read again just ahead of that step.
    perDemand.push_back(sparksSoFar() - before);
    EXPECT_EQ(cell->head().force(), i);
    before = sparksSoFar();
    cell = &cell->tail();
  }
  EXPECT_TRUE(cell->empty());
  // Reaching the first cell sparks elements 0, 1 and 2, the element itself and a window of 2. The
  // next two steps add elements 3 and 4, and after that nothing is left to spark: 3 + 1 + 1 = 5.
  EXPECT_EQ(perDemand, (std::vector<std::uint64_t>{3, 1, 1, 0, 0}));

  struct Case {
    const char* name;
    std::int64_t n;
    int length;
    std::vector<int> runsPerDemand;  // elements evaluated after each cell is reached
  };
  // With window n, reaching cell k has evaluated k + 1 + n elements, capped at the length: window
  // 1 over 4 elements gives 2, 3, 4, 4. A negative window sets no limit, so the first demand
  // evaluates the whole list, as a window past the end does.
  const Case cases[] = {
      {"window 0", 0, 3, {1, 2, 3}},
      {"window 1", 1, 4, {2, 3, 4, 4}},
      {"window past the end", 10, 3, {3, 3, 3}},
      {"negative window", -1, 3, {3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source s;
    // r0 still brings every handled element to head form.
    Lazy<List<int>> out = using_(s.list(c.length), evalBuffer(c.n, r0S<int>()));
    EXPECT_EQ(s.runs->load(), 0);
    const List<int>* at = &out.force();
    std::vector<int> runs;
    while (!at->empty()) {
      runs.push_back(s.runs->load());
      at = &at->tail();
    }
    EXPECT_EQ(runs, c.runsPerDemand);
  }
}

TEST(RollingWindow, EndlessListsAndFailuresWhereDemanded) {
  auto endless = Lazy<List<int>>([] {
    return List<int>::generate([](std::size_t i) { return Lazy<int>([i] { return static_cast<int>(i % 7); }); });
  });
  // This returns only because the buffer works ahead by a bounded amount; handling the entire list
  // first would never finish.
  const List<int> walked = using_(endless, parBuffer(8, rseqS<int>())).force();
  long long sum = 0, want = 0;
  auto it = walked.begin();
  // The last ++it moves to a cell that is not read, which exists because the list has no end.
  for (int i = 0; i < 20000; ++i, ++it) {
    sum += (*it).force();
    want += i % 7;
  }
  EXPECT_EQ(sum, want);

  auto failing = Lazy<List<int>>::ready(List<int>::fromVector(
      {Lazy<int>::ready(0), Lazy<int>([]() -> int { base::error("element 1"); }), Lazy<int>::ready(2)}));
  List<int> ok = using_(failing, parBuffer(1, rseqS<int>())).force();
  // Walking all three cells raises nothing, since the error of element 1 stays in that element
  // until it is forced.
  EXPECT_EQ(ok.length(), 3u);
  EXPECT_EQ(ok.head().force(), 0);
  EXPECT_THROW((void)ok.tail().head().force(), base::ErrorCall);
  // Evaluated here, the failure surfaces as the consumer walks into the window.
  EXPECT_THROW((void)using_(failing, evalBuffer(1, rseqS<int>())).force(), base::ErrorCall);
}

}  // namespace

namespace {

TEST(TupleStrategies, ComponentsInOrder) {
  auto order = std::make_shared<std::vector<int>>();
  auto part = [order](int i) { return Lazy<int>([order, i] { return order->push_back(i), i; }); };
  int builds = 0;
  using P = std::tuple<Lazy<int>, Lazy<int>>;
  Lazy<P> pair([&] { return ++builds, P(part(0), part(1)); });
  Lazy<P> same = using_(pair, evalTuple2(r0S<int>(), r0S<int>()));
  // Even with r0 for both parts the tuple itself is brought to head form: one build, no part run.
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(order->empty());
  EXPECT_EQ(std::get<1>(same.force()).force(), 1);

  using T9 =
      std::tuple<Lazy<int>, Lazy<int>, Lazy<int>, Lazy<int>, Lazy<int>, Lazy<int>, Lazy<int>, Lazy<int>, Lazy<int>>;
  // Forcing the second part above logged a 1, which would spoil the next comparison.
  order->clear();
  auto s = rseqS<int>();
  (void)using_(Lazy<T9>::ready(T9(part(0), part(1), part(2), part(3), part(4), part(5), part(6), part(7), part(8))),
               evalTuple9(s, s, s, s, s, s, s, s, s));
  EXPECT_EQ(*order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

  order->clear();
  using P3 = std::tuple<Lazy<int>, Lazy<int>, Lazy<int>>;
  (void)using_(Lazy<P3>::ready(P3(part(5), part(6), part(7))), seqTriple(s, r0S<int>(), s));
  // The middle part is given r0, so 6 never enters the log.
  EXPECT_EQ(*order, (std::vector<int>{5, 7}));

  // Sparked parts may run on the workers: they record nothing shared.
  auto plain = [](int i) { return Lazy<int>([i] { return i; }); };
  auto before = sparksSoFar();
  Lazy<P3> sparked = using_(Lazy<P3>::ready(P3(plain(1), plain(2), plain(3))), parTriple(s, s, s));
  // One spark per component, read before the forces below so that only the strategy is measured.
  EXPECT_EQ(sparksSoFar() - before, 3u);
  EXPECT_EQ(std::get<0>(sparked.force()).force() + std::get<2>(sparked.force()).force(), 4);
  before = sparksSoFar();
  (void)using_(Lazy<P>::ready(P(plain(1), plain(2))), parPair(s, s));
  EXPECT_EQ(sparksSoFar() - before, 2u);
}

TEST(TraversableStrategies, EveryElementInTraversalOrder) {
  auto order = std::make_shared<std::vector<int>>();
  std::vector<Lazy<int>> items;
  // Logs i but yields i * i, so the order and the values can be told apart: element 3 logs 3 and
  // gives 9.
  for (int i = 0; i < 4; ++i) items.emplace_back([order, i] { return order->push_back(i), i * i; });
  using V = std::vector<Lazy<int>>;
  Lazy<V> out = using_(Lazy<V>::ready(items), evalTraversable<V>(rseqS<int>()));
  EXPECT_EQ(*order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(out.force()[3].force(), 9);
  (void)using_(Lazy<V>::ready(items), seqTraverse<V>(r0S<int>()));

  // New elements are needed here: those in items are already evaluated, and their thunks write to
  // a plain vector that several threads must not share.
  std::vector<Lazy<int>> fresh;
  for (int i = 0; i < 4; ++i) fresh.emplace_back([i] { return i + 1; });
  auto before = sparksSoFar();
  Lazy<V> par = using_(Lazy<V>::ready(fresh), parTraversable<V>(rseqS<int>()));
  EXPECT_EQ(sparksSoFar() - before, 4u);
  int sum = 0;
  for (const auto& x : par.force()) sum += x.force();
  // The sparked elements keep their values: 1 + 2 + 3 + 4 = 10.
  EXPECT_EQ(sum, 10);
  using O = std::optional<Lazy<int>>;
  Lazy<O> none = using_(Lazy<O>::ready(std::nullopt), parTraverse<O>(rseqS<int>()));
  // An empty optional has no element for the strategy to visit, and the result stays empty.
  EXPECT_FALSE(none.force().has_value());
}

}  // namespace

}  // namespace structures_test
