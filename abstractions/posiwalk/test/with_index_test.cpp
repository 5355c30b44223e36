/*
 * Exercises the indexed map, folds and traversals on vectors, spans, hash maps, Tagged and Solo,
 * and then the plain instances of the last three. Each container passes its own kind of index to
 * the callback: a position, a key or the unit value. The fold tests build lists by prepending from
 * the right or appending from the left, so both directions must end in the same container order.
 * Several callbacks also record their indices in a captured vector, which checks the order of the
 * calls apart from the result. Hash map expectations are read from the map under test, because its
 * order is not fixed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "posiwalk/posiwalk.hpp"

namespace {

using posiwalk::ifoldl;
using posiwalk::ifoldlPrime;
using posiwalk::ifoldMap;
using posiwalk::ifoldMapPrime;
using posiwalk::ifoldr;
using posiwalk::ifoldrPrime;
using posiwalk::imap;
using posiwalk::itraverse;
using Entries = std::vector<std::pair<std::size_t, char>>;

// Prepends, for use with right folds. Over a, b, c the accumulator grows as {c}, {b, c}, {a, b,
// c}, each entry keeping its index. Taking acc by value lets the callback change and return it
// without touching the caller's list.
const auto consEntry = [](std::size_t i, char c, Entries acc) {
  acc.insert(acc.begin(), {i, c});
  return acc;
};
// Appends, for use with left folds. The accumulator comes before the element here, the reverse of
// consEntry, because that is the argument order ifoldl uses.
const auto snocEntry = [](std::size_t i, Entries acc, char c) {
  acc.emplace_back(i, c);
  return acc;
};

// ---------------------------------------------------------------------------
// Vectors

TEST(VectorWithIndex, ImapPairsEachElementWithItsPosition) {
  struct Case {
    std::vector<int> in;
    std::vector<std::size_t> indices;
    std::vector<long> combined;  // 10 * i + x
  };
  // In the last case the sums are 0 + 4, 10 + 5 and 20 + 6. The factor of ten keeps index and
  // element apart in the result, so a shifted index would show.
  const Case cases[] = {
      {{}, {}, {}},
      {{7}, {0}, {7}},
      {{4, 5, 6}, {0, 1, 2}, {4, 15, 26}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(imap([](std::size_t i, int) { return i; }, c.in), c.indices);
    EXPECT_EQ(imap([](std::size_t i, int x) { return long(10 * i) + x; }, c.in), c.combined);
  }
}

TEST(VectorWithIndex, SlicesNumberTheirOwnPositionsFromZero) {
  std::vector<char> whole{'x', 'y', 'a', 'b', 'c', 'z'};
  // The slice covers a, b and c, which sit at positions 2 to 4 of whole. The index must restart,
  // so a is expected at 0 and not at 2.
  std::span<const char> slice = std::span<const char>(whole).subspan(2, 3);

  EXPECT_EQ(imap([](std::size_t i, char) { return i; }, slice), (std::vector<std::size_t>{0, 1, 2}));
  const Entries expected{{0, 'a'}, {1, 'b'}, {2, 'c'}};
  EXPECT_EQ(ifoldr(consEntry, Entries{}, slice), expected);
  EXPECT_EQ(ifoldl(snocEntry, Entries{}, slice), expected);
  EXPECT_EQ(ifoldMap([](std::size_t i, char c) { return std::to_string(i) + c; }, slice), "0a1b2c");

  // A slice over mutable elements works the same.
  std::span<char> mutableSlice = std::span<char>(whole).subspan(4);
  // This slice runs from position 4 to the end, leaving c and z.
  EXPECT_EQ(ifoldlPrime(snocEntry, Entries{}, mutableSlice), (Entries{{0, 'c'}, {1, 'z'}}));
  // The callback repeats the element i + 1 times, giving "c" at 0 and "zz" at 1. The result is a
  // vector of strings, not a span, since the new elements need storage of their own.
  auto traversed =
      itraverse([](std::size_t i, char c) { return std::optional<std::string>(std::string(i + 1, c)); }, mutableSlice);
  EXPECT_EQ(traversed, (std::optional<std::vector<std::string>>{{"c", "zz"}}));
}

TEST(VectorWithIndex, FoldsVisitInPositionOrderFromTheirEnd) {
  const std::vector<char> abc{'a', 'b', 'c'};
  const Entries expected{{0, 'a'}, {1, 'b'}, {2, 'c'}};
  EXPECT_EQ(ifoldr(consEntry, Entries{}, abc), expected);
  EXPECT_EQ(ifoldrPrime(consEntry, Entries{}, abc), expected);
  EXPECT_EQ(ifoldl(snocEntry, Entries{}, abc), expected);
  EXPECT_EQ(ifoldlPrime(snocEntry, Entries{}, abc), expected);

  // Right folds apply f from the last position, left folds from the first.
  std::vector<std::size_t> calls;
  // The comma expression records the index and hands acc back unchanged. Both folds write to the
  // same vector, so the expected list is 2, 1, 0 from the right fold followed by 0, 1, 2 from the
  // left one.
  ifoldr([&](std::size_t i, char, int acc) { return calls.push_back(i), acc; }, 0, abc);
  ifoldl([&](std::size_t i, int acc, char) { return calls.push_back(i), acc; }, 0, abc);
  EXPECT_EQ(calls, (std::vector<std::size_t>{2, 1, 0, 0, 1, 2}));
}

TEST(VectorWithIndex, IfoldMapCombinesInPositionOrder) {
  const auto tag = [](std::size_t i, const std::string& s) { return s + std::to_string(i); };
  struct Case {
    std::vector<std::string> in;
    std::string out;
  };
  const Case cases[] = {{{}, ""}, {{"x"}, "x0"}, {{"a", "b", "c"}, "a0b1c2"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ifoldMap(tag, c.in), c.out);
    EXPECT_EQ(ifoldMapPrime(tag, c.in), c.out);
  }
  // The empty vector gives the monoid's empty value, whatever the monoid.
  EXPECT_TRUE(ifoldMap([](std::size_t, int) { return base::All{false}; }, std::vector<int>{}).getAll);
  // The callback would yield 0, so a result of 1 shows that it did not contribute and that the
  // value came from the monoid.
  EXPECT_EQ(ifoldMapPrime([](std::size_t, int) { return base::Product<int>{0}; }, std::vector<int>{}).getProduct, 1);

  // f itself runs in position order too.
  std::vector<std::size_t> calls;
  // The Sum is there only because ifoldMap needs a monoid result; the recorded indices are what is
  // tested.
  ifoldMap([&](std::size_t i, int) { return calls.push_back(i), base::Sum<int>{1}; }, std::vector<int>{9, 9, 9});
  EXPECT_EQ(calls, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(VectorWithIndex, ItraverseWithOptional) {
  // Even elements give half their value plus 100 times the index, odd ones give nothing. For {2,
  // 4, 6} that is 1 + 0, 2 + 100 and 3 + 200; a single odd element makes the whole result absent.
  const auto halfOfEven = [](std::size_t i, int x) {
    return x % 2 == 0 ? std::optional<long>(x / 2 + long(i) * 100) : std::nullopt;
  };
  struct Case {
    std::vector<int> in;
    std::optional<std::vector<long>> out;
  };
  const Case cases[] = {
      {{}, std::vector<long>{}},
      {{2, 4, 6}, std::vector<long>{1, 102, 203}},
      {{2, 3, 6}, std::nullopt},
      {{1}, std::nullopt},
  };
  // The applicative is named explicitly here, while the other optional traversals leave it to be
  // deduced from the callback's result.
  for (const auto& c : cases) EXPECT_EQ(itraverse<base::OptionalF>(halfOfEven, c.in), c.out);

  // Effects run in position order, every element visited.
  std::vector<std::size_t> calls;
  // The callback returns an absent optional at the very first element, yet indices 1 and 2 must
  // still be recorded: failure does not cut the calls short.
  itraverse(
      [&](std::size_t i, int) {
        calls.push_back(i);
        return std::optional<int>();
      },
      std::vector<int>{0, 0, 0});
  EXPECT_EQ(calls, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(VectorWithIndex, ItraverseWithTheListApplicativeKeepsEveryChoiceInOrder) {
  // Element 1 at index 0 offers {1, -1} and element 2 at index 1 offers {2, -3}. The first
  // element's choice varies slowest, which gives the four combinations in the order listed below.
  auto out = itraverse([](std::size_t i, int x) { return std::vector<int>{x, -x - int(i)}; }, std::vector<int>{1, 2});
  EXPECT_EQ(out, (std::vector<std::vector<int>>{{1, 2}, {1, -3}, {-1, 2}, {-1, -3}}));
}

TEST(VectorWithIndex, ItraverseOfALongVectorIsLinearAndShallow) {
  // At this length, one nested call per element could exhaust the stack, and copying the partial
  // result at each step would take quadratic time. The last value is index 199999 plus 1, which
  // equals the size.
  std::vector<int> big(200000, 1);
  auto out = itraverse([](std::size_t i, int x) { return std::optional<std::size_t>(i + std::size_t(x)); }, big);
  ASSERT_TRUE(out.has_value());
  ASSERT_EQ(out->size(), big.size());
  EXPECT_EQ(out->front(), 1u);
  EXPECT_EQ(out->back(), big.size());
}

// ---------------------------------------------------------------------------
// Hash maps

using Map = std::unordered_map<std::string, int>;

class HashMapWithIndex : public ::testing::Test {
 protected:
  Map m{{"one", 1}, {"two", 2}, {"three", 3}, {"four", 4}, {"five", 5}};
  /// The map's own iteration order.
  std::vector<std::string> order() const {
    // An unordered map has no specified order, but iterating an unmodified map again gives the
    // same sequence, so this list can serve as the expected order for folds over m.
    std::vector<std::string> ks;
    for (const auto& kv : m) ks.push_back(kv.first);
    return ks;
  }
};

TEST_F(HashMapWithIndex, ImapKeepsTheKeys) {
  auto out = imap([](const std::string& k, int v) { return k + "=" + std::to_string(v); }, m);
  // Only the mapped type follows the callback's result; the key type stays the same.
  static_assert(std::is_same_v<decltype(out), std::unordered_map<std::string, std::string>>);
  ASSERT_EQ(out.size(), m.size());
  for (const auto& [k, v] : m) EXPECT_EQ(out.at(k), k + "=" + std::to_string(v));
  EXPECT_TRUE(imap([](const std::string&, int v) { return v; }, Map{}).empty());
}

TEST_F(HashMapWithIndex, FoldsFollowTheEntryOrder) {
  using Keys = std::vector<std::string>;
  const auto cons = [](const std::string& k, int, Keys acc) {
    acc.insert(acc.begin(), k);
    return acc;
  };
  const auto snoc = [](const std::string& k, Keys acc, int) {
    acc.push_back(k);
    return acc;
  };
  EXPECT_EQ(ifoldr(cons, Keys{}, m), order());
  EXPECT_EQ(ifoldrPrime(cons, Keys{}, m), order());
  EXPECT_EQ(ifoldl(snoc, Keys{}, m), order());
  EXPECT_EQ(ifoldlPrime(snoc, Keys{}, m), order());

  // Right folds start from the last entry.
  Keys rightCalls;
  // The accumulator is passed through untouched, as only the sequence of keys matters. It must be
  // the exact reverse of order().
  ifoldrPrime([&](const std::string& k, int, int acc) { return rightCalls.push_back(k), acc; }, 0, m);
  Keys reversed = order();
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(rightCalls, reversed);

  // String concatenation depends on order, so comparing with this string checks the sequence as
  // well as the set of keys.
  std::string joined;
  for (const auto& k : order()) joined += k;
  EXPECT_EQ(ifoldMap([](const std::string& k, int) { return k; }, m), joined);
  EXPECT_EQ(ifoldMapPrime([](const std::string& k, int) { return k; }, m), joined);
  EXPECT_EQ(ifoldMap([](const std::string& k, int) { return k; }, Map{}), "");
  // Addition does not depend on order, so the total can be written out: 1 + 2 + 3 + 4 + 5.
  EXPECT_EQ(ifoldMapPrime([](const std::string&, int v) { return base::Sum<int>{v}; }, m).getSum, 15);
}

TEST_F(HashMapWithIndex, ItraverseWithKey) {
  // The value is key length times mapped value, so "three" gives 5 * 3 = 15.
  auto all = itraverse([](const std::string& k, int v) { return std::optional<std::size_t>(k.size() * v); }, m);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->size(), m.size());
  EXPECT_EQ(all->at("three"), 15u);

  // One absent entry makes the whole result absent, wherever "four" happens to fall in the
  // iteration order.
  auto none =
      itraverse([](const std::string& k, int v) { return k == "four" ? std::nullopt : std::optional<int>(v); }, m);
  EXPECT_EQ(none, std::nullopt);

  std::vector<std::string> calls;
  itraverse([&](const std::string& k, int) { return calls.push_back(k), std::optional<int>(0); }, m);
  EXPECT_EQ(calls, order());
}

TEST(HashMapWithIndexReader, ADeferredTraversalOutlivesItsMap) {
  // With the reader applicative nothing is built until the function runs; by then the source map
  // is gone.
  std::function<std::unordered_map<int, int>(int)> later;
  {
    std::unordered_map<int, int> m{{1, 10}, {2, 20}};
    // The inner lambda copies k and v, because references to them would dangle once m is destroyed
    // at the end of this block. Calling later(3) then computes 1 * 3 + 10 = 13 and 2 * 3 + 20 =
    // 26.
    later = itraverse<base::FunctionF<int>>(
        [](int k, int v) { return std::function<int(int)>([k, v](int r) { return k * r + v; }); }, m);
  }
  EXPECT_EQ(later(3), (std::unordered_map<int, int>{{1, 13}, {2, 26}}));
}

// ---------------------------------------------------------------------------
// Tagged and Solo: one element at the unit index, every fold applies f once.

struct Phantom {};

// Expects w to hold the single int x. Each fold is called with the starting value 1 or with no
// start at all, and the shared counter is checked once at the end.
template <class W>
void expectSingleElementBehaviour(const W& w, int x) {
  int calls = 0;
  const auto once = [&calls](const base::Unit& u) {
    EXPECT_EQ(u, base::unit);
    ++calls;
  };
  // Subtraction is used because it is not commutative: for x = 7 the right folds give 7 - 1 = 6
  // and the left folds 1 - 7 = -6, so swapped arguments would be noticed.
  EXPECT_EQ(ifoldr([&](base::Unit u, int a, int acc) { return once(u), a - acc; }, 1, w), x - 1);
  EXPECT_EQ(ifoldrPrime([&](base::Unit u, int a, int acc) { return once(u), a - acc; }, 1, w), x - 1);
  EXPECT_EQ(ifoldl([&](base::Unit u, int acc, int a) { return once(u), acc - a; }, 1, w), 1 - x);
  EXPECT_EQ(ifoldlPrime([&](base::Unit u, int acc, int a) { return once(u), acc - a; }, 1, w), 1 - x);
  EXPECT_EQ(ifoldMap([&](base::Unit u, int a) { return once(u), std::to_string(a); }, w), std::to_string(x));
  EXPECT_EQ(ifoldMapPrime([&](base::Unit u, int a) { return once(u), std::to_string(a); }, w), std::to_string(x));
  // Six folds ran above, so a total of 6 fits one call each.
  EXPECT_EQ(calls, 6);
}

TEST(SingleWithIndex, TaggedAndSolo) {
  posiwalk::Tagged<Phantom, int> t{7};
  expectSingleElementBehaviour(t, 7);
  // The element type changes from int to double while the Phantom tag is kept: 7 * 2.5 = 17.5.
  EXPECT_EQ(imap([](base::Unit, int a) { return a * 2.5; }, t), (posiwalk::Tagged<Phantom, double>{17.5}));
  EXPECT_EQ(itraverse([](base::Unit, int a) { return std::optional<int>(a + 1); }, t),
            (std::optional<posiwalk::Tagged<Phantom, int>>{{8}}));
  EXPECT_EQ(itraverse([](base::Unit, int) { return std::optional<int>(); }, t), std::nullopt);

  posiwalk::Solo<int> s{9};
  expectSingleElementBehaviour(s, 9);
  EXPECT_EQ(imap([](base::Unit, int a) { return std::to_string(a); }, s), std::tuple<std::string>("9"));
  // The callback offers 9 and -9, and each choice is wrapped in a tuple of its own.
  EXPECT_EQ(itraverse(
                [](base::Unit, int a) {
                  return std::vector<int>{a, -a};
                },
                s),
            (std::vector<std::tuple<int>>{{9}, {-9}}));
}

// ---------------------------------------------------------------------------
// The plain instances of the containers

TEST(ContainerInstances, FunctorFoldableTraversable) {
  std::unordered_map<int, int> m{{1, 10}, {2, 20}, {3, 30}};
  auto doubled = base::fmap([](int v) { return v * 2; }, m);
  EXPECT_EQ(doubled, (std::unordered_map<int, int>{{1, 20}, {2, 40}, {3, 60}}));
  // The fold runs over the mapped values, 10 + 20 + 30; the keys take no part.
  EXPECT_EQ(base::sum(m), 60);
  EXPECT_EQ(base::length(m), 3u);
  // All three values are positive, so no entry is absent and the negated map is returned under the
  // same keys.
  EXPECT_EQ(base::traverse([](int v) { return v > 0 ? std::optional<int>(-v) : std::nullopt; }, m),
            (std::optional<std::unordered_map<int, int>>{{{1, -10}, {2, -20}, {3, -30}}}));
  EXPECT_EQ(base::foldr([](int v, int acc) { return v + acc; }, 0, posiwalk::Tagged<Phantom, int>{4}), 4);
  EXPECT_EQ(base::fmap([](int v) { return v + 1; }, posiwalk::Solo<int>{1}), posiwalk::Solo<int>{2});
  EXPECT_EQ(base::traverse([](int v) { return std::optional<int>(v); }, posiwalk::Tagged<Phantom, int>{3}),
            (std::optional<posiwalk::Tagged<Phantom, int>>{{3}}));
}

}  // namespace
