/*
 * Checks how far each sequential strategy evaluates its argument: which list elements, tuple
 * parts, map entries or array items are forced, and in which order. The inputs are built from
 * deferred values that log or count when they run. A strategy is applied through using_ or called
 * directly, and the record is then compared with the expected one. Since an evaluated cell keeps
 * its result and records nothing more, a check that needs a full record has to start from fresh
 * cells.
 */
#include "parallel/seq.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/map.hpp"

// A namespace of its own: what the directive brings in reaches no other file of a batch.
namespace seq_test {
using namespace parallel::seq;
using base::Lazy;

namespace {

// A list of n counted elements; `touched` records which were evaluated.
struct CountedList {
  std::shared_ptr<std::vector<int>> touched = std::make_shared<std::vector<int>>();
  Lazy<List<int>> list(int n) const {
    auto t = touched;
    std::vector<Lazy<int>> v;
    // The thunk itself makes the entry, so building the list logs nothing and forcing element i
    // logs i.
    for (int i = 0; i < n; ++i) v.emplace_back([t, i] { return t->push_back(i), i; });
    return Lazy<List<int>>::ready(List<int>::fromVector(std::move(v)));
  }
};

TEST(SeqStrategies, WhichElementsEachListStrategyReaches) {
  struct Case {
    const char* name;
    Strategy<List<int>> s;
    int length;
    std::vector<int> touched;
  };
  // A count past the end stops there: 3 of 2 gives {0, 1}. A negative count for seqListN reaches
  // the whole list, whereas a negative index for seqListNth reaches nothing, as does index 2 in a
  // list of 2.
  for (const Case& c :
       {Case{"seqList", seqList<int>(rseq<int>), 3, {0, 1, 2}}, Case{"seqList r0", seqList<int>(r0<int>), 3, {}},
        Case{"seqListN 2", seqListN<int>(2, rseq<int>), 3, {0, 1}},
        Case{"seqListN 3 of 2", seqListN<int>(3, rseq<int>), 2, {0, 1}},
        Case{"seqListN -1", seqListN<int>(-1, rseq<int>), 3, {0, 1, 2}},
        Case{"seqListNth 0", seqListNth<int>(0, rseq<int>), 3, {0}},
        Case{"seqListNth 2 of 2", seqListNth<int>(2, rseq<int>), 2, {}},
        Case{"seqListNth -1", seqListNth<int>(-1, rseq<int>), 3, {}}}) {
    SCOPED_TRACE(c.name);
    CountedList k;
    (void)using_(k.list(c.length), c.s);
    EXPECT_EQ(*k.touched, c.touched);
  }
}

TEST(SeqStrategies, CountZeroLooksAtNothing) {
  // The list itself raises, so an exception out of using_ shows that the strategy looked at the
  // first cell.
  Lazy<List<int>> bad([]() -> List<int> { throw base::ErrorCall("spine"); });
  EXPECT_NO_THROW((void)using_(bad, seqListN<int>(0, rseq<int>)));
  EXPECT_THROW((void)using_(bad, seqListN<int>(1, rseq<int>)), base::ErrorCall);
}

TEST(SeqStrategies, TuplesAndDepth) {
  auto runs = std::make_shared<int>(0);
  auto part = [runs](int v) { return Lazy<int>([runs, v] { return ++*runs, v; }); };
  using T = std::tuple<Lazy<int>, Lazy<int>>;
  Lazy<T> t([&] { return T(part(1), part(2)); });
  (void)using_(t, seqTuple2<int, int>(r0<int>, r0<int>));
  EXPECT_TRUE(t.isEvaluated());
  EXPECT_EQ(*runs, 0);
  (void)using_(t, seqTuple2<int, int>(r0<int>, rseq<int>));
  // The tuple is already built, so only its second component runs and the count goes from 0 to 1.
  EXPECT_EQ(*runs, 1);
  Lazy<List<int>> xs = Lazy<List<int>>::ready(List<int>::fromVector({part(3), part(4)}));
  (void)using_(xs, Strategy<List<int>>(rdeepseq<List<int>>));
  // The two list elements add to the 1 left by the tuple: 1 + 2 = 3.
  EXPECT_EQ(*runs, 3);
}

}  // namespace

namespace {

// An array with bounds over deferred elements, counting how often its body is brought to head form.
struct Arr {
  int lower, upper;
  std::vector<Lazy<int>> items;
  std::pair<int, int> bounds() const { return {lower, upper}; }
  std::int64_t numElements() const { return static_cast<std::int64_t>(items.size()); }
  // The argument is a zero-based position in items, not an index between lower and upper, and it
  // is not range-checked.
  Lazy<int> unsafeAt(std::int64_t p) const { return items[static_cast<std::size_t>(p)]; }
};
static_assert(ArrayWithBounds<Arr>);

TEST(SeqStrategies, ContainersMapsAndArrays) {
  CountedList k;
  const std::vector<Lazy<int>> items = k.list(3).force().toVector();
  seqFoldable<std::vector<Lazy<int>>>(rseq<int>)(Lazy<std::vector<Lazy<int>>>::ready(items));
  EXPECT_EQ(*k.touched, (std::vector<int>{0, 1, 2}));

  // Keys in ascending order, each key before its value.
  auto log = std::make_shared<std::vector<std::string>>();
  // Inserted out of order, so that an ascending log can only come from the map's own key order.
  auto m = base::Map<int, int>::fromList({{2, 20}, {1, 10}, {3, 30}});
  Strategy<int> ks = [log](const Lazy<int>& x) { log->push_back("k" + std::to_string(x.force())); };
  Strategy<int> vs = [log](const Lazy<int>& x) { log->push_back("v" + std::to_string(x.force())); };
  seqMap(ks, vs)(Lazy<base::Map<int, int>>::ready(m));
  EXPECT_EQ(*log, (std::vector<std::string>{"k1", "v10", "k2", "v20", "k3", "v30"}));

  CountedList a;
  int bodies = 0;
  auto array = [&](int n) {
    return Lazy<Arr>([&bodies, n, xs = a.list(n)] { return ++bodies, Arr{1, n, xs.force().toVector()}; });
  };
  seqArray<Arr>(rseq<int>)(array(3));
  EXPECT_EQ(*a.touched, (std::vector<int>{0, 1, 2}));
  seqArray<Arr>(rseq<int>)(array(0));
  // Bounds 1 and 0 describe an empty array, so the log keeps the 3 entries of the call before.
  EXPECT_EQ(a.touched->size(), 3u);
  // The bounds only: the array to head form, its elements untouched.
  bodies = 0;
  std::vector<int> seen;
  seqArrayBounds<Arr>([&seen](const Lazy<int>& i) { seen.push_back(i.force()); })(array(4));
  EXPECT_EQ(bodies, 1);
  EXPECT_EQ(seen, (std::vector<int>{1, 4}));
  EXPECT_EQ(a.touched->size(), 3u);
}

}  // namespace

}  // namespace seq_test
