// Crosswalks into lists, vectors and optional values.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zipweave/zipweave.hpp"

namespace {

using base::LazyList;
using VI = std::vector<int>;

TEST(SequenceL, TransposesKeepingRaggedRows) {
  struct Case {
    std::vector<VI> rows;
    std::vector<VI> want;
  };
  // Column k collects the k-th element of each row that is long enough: {1, 2, 3} and {4} give {1,
  // 4}, {2}, {3}. A short row leaves no gap, so {} above {5, 6} gives {5}, {6}, and a column does
  // not tell which row a value came from.
  const std::vector<Case> cases{
      {{{1, 2, 3}, {4}}, {{1, 4}, {2}, {3}}},
      {{{1, 11}, {2, 12}}, {{1, 2}, {11, 12}}},
      {{{}, {5, 6}}, {{5}, {6}}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zipweave::sequenceL(c.rows), c.want);
    // The same rows go through nested lazy lists, then back to vectors, so one expected value
    // serves both targets.
    std::vector<LazyList<int>> lrows;
    for (const auto& r : c.rows) lrows.push_back(LazyList<int>::fromVector(r));
    const auto got = zipweave::sequenceL(LazyList<LazyList<int>>::fromVector(lrows));
    std::vector<VI> flat;
    for (const auto& col : got.toVector()) flat.push_back(col.toVector());
    EXPECT_EQ(flat, c.want);
  }
}

TEST(SequenceL, ManyRowsAndEndlessRowsIntoLists) {
  // Row i holds i, then i + n, then i + 2n, cut to 1 + i % 3 elements: forcing the last column
  // walks every row, which must not nest one deferred step per row.
  constexpr int n = 100000;
  std::vector<LazyList<int>> rows;
  rows.reserve(n);
  for (int i = 0; i < n; ++i) {
    // Lengths cycle through 1, 2, 3, so row i reaches column k just when i % 3 >= k. Column 0 has
    // 100,000 values and column 2 has 33,333, starting with 2 + 2 * n = 200002.
    const int len = 1 + i % 3;
    rows.push_back(LazyList<int>::of({i, i + n, i + 2 * n}).take(static_cast<std::size_t>(len)));
  }
  const auto cols = zipweave::sequenceL(LazyList<LazyList<int>>::fromVector(rows)).toVector();
  ASSERT_EQ(cols.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const auto col = cols[static_cast<std::size_t>(k)].toVector();
    std::vector<int> want;
    for (int i = 0; i < n; ++i)
      if (i % 3 >= k) want.push_back(i + k * n);
    EXPECT_EQ(col, want) << "column " << k;
  }

  // Zip lists as the target go the same way.
  const auto asZip = [](int i) { return base::ZipList<int>{LazyList<int>::of({i, i + n})}; };
  std::vector<int> ids(n);
  for (int i = 0; i < n; ++i) ids[static_cast<std::size_t>(i)] = i;
  // Every id gives a two-element zip list, so there are two columns of n values. The last value of
  // the second comes from i = n - 1 and is (n - 1) + n = 199999.
  const auto zcols = zipweave::crosswalk(asZip, ids).getZipList.toVector();
  ASSERT_EQ(zcols.size(), 2u);
  ASSERT_EQ(zcols[1].size(), static_cast<std::size_t>(n));
  EXPECT_EQ(zcols[1].back(), 2 * n - 1);

  // An endless row keeps the result endless; the finite rows drop out when they end.
  const auto endless = zipweave::sequenceL(
      LazyList<LazyList<int>>::of({LazyList<int>::repeat(1), LazyList<int>::of({2, 3}), LazyList<int>()}));
  std::vector<VI> firstFour;
  // The cut to four columns is needed because toVector would not end on an endless list. Each
  // column is finite, having at most one value per row.
  for (const auto& col : endless.take(4)) firstFour.push_back(col.toVector());
  EXPECT_EQ(firstFour, (std::vector<VI>{{1, 2}, {1, 3}, {1}, {1}}));
}

TEST(Crosswalk, EmptySourcesGiveNilWithoutCallingF) {
  int calls = 0;
  const auto f = [&calls](int x) {
    ++calls;
    return VI{x};
  };
  // There is no element to call f on, so the empty vector has to follow from f's return type
  // alone.
  EXPECT_TRUE(zipweave::crosswalk(f, VI{}).empty());
  EXPECT_TRUE(zipweave::crosswalk(f, std::optional<int>()).empty());
  EXPECT_EQ(calls, 0);
  // Here the source has elements, but each gives an empty vector, and aligning empties stays
  // empty.
  EXPECT_TRUE(zipweave::crosswalk([](int) { return VI{}; }, VI{1, 2}).empty());
}

TEST(Crosswalk, IntoOptionalValues) {
  using O = std::optional<int>;
  // Absent values are skipped rather than making the whole result absent: {1, nullopt, 3} gives
  // {1, 3}. The result is nullopt when no element is present, as in the next check.
  EXPECT_EQ(zipweave::sequenceL(std::vector<O>{1, std::nullopt, 3}), std::optional<VI>(VI{1, 3}));
  EXPECT_EQ(zipweave::sequenceL(std::vector<O>{std::nullopt, std::nullopt}), std::nullopt);
  // With the optional outside, each element of the inner vector gets its own optional.
  EXPECT_EQ(zipweave::sequenceL(std::optional<VI>(VI{1, 2})), (std::vector<std::optional<int>>{1, 2}));
}

TEST(Crosswalk, PairsKeepTheFirstComponent) {
  using P = std::pair<std::string, int>;
  // The string is repeated in each result element, so two ints give two pairs with "a".
  EXPECT_EQ(zipweave::sequenceL(std::pair<std::string, VI>("a", {1, 2})), (std::vector<P>{{"a", 1}, {"a", 2}}));
  EXPECT_EQ(zipweave::sequenceL(base::Identity<VI>{{7}}), std::vector<base::Identity<int>>{{7}});
}

}  // namespace

namespace {

TEST(Crosswalk, TheseKeepsItsFirstSide) {
  using T = base::These<char, int>;
  // The result length equals n, so upTo(0) is empty. That lets the cases cover a second side that
  // is present but yields nothing.
  const auto upTo = [](int n) {
    VI v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
  };
  struct Case {
    T t;
    std::vector<T> want;
  };
  // The number of results is set by the second side. This('a') has none, and upTo(0) is empty for
  // these('a', 0), so in both cases 'a' does not appear in the result.
  const std::vector<Case> cases{
      {T::This('a'), {}},
      {T::That(2), {T::That(0), T::That(1)}},
      {T::these('a', 2), {T::these('a', 0), T::these('a', 1)}},
      {T::these('a', 0), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(zipweave::crosswalk(upTo, c.t), c.want);
  int calls = 0;
  // The result is dropped on purpose; this call is about the counter, which must stay 0 without a
  // second side.
  zipweave::crosswalk(
      [&calls](int) {
        ++calls;
        return VI{};
      },
      T::This('z'));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(zipweave::sequenceL(base::These<char, std::optional<int>>::these('a', 1)),
            std::make_optional(T::these('a', 1)));
}

TEST(Crosswalk, CompositionsAlignInnerResultsFirst) {
  using C = base::Compose<base::VectorF, base::VectorF, int>;
  const auto layers = [](int x) { return VI{x, 10 * x}; };
  // Each inner vector is crossed first: {1, 2} gives {1, 2} and {10, 20}, and {3} gives {3} and
  // {30}. Aligning those two results by position then yields one composition per layer.
  const auto got = zipweave::crosswalk(layers, C{{{1, 2}, {3}}});
  EXPECT_EQ(got, (std::vector<C>{C{{{1, 2}, {3}}}, C{{{10, 20}, {30}}}}));
  // An outer optional around inner lists, into lists.
  using D = base::Compose<base::OptionalF, base::VectorF, int>;
  const auto upTo = [](int n) {
    VI v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
  };
  // upTo(2) is {0, 1} and upTo(1) is {0}, so the first layer is {0, 0} and the second keeps just
  // the 1.
  EXPECT_EQ(zipweave::crosswalk(upTo, D{VI{2, 1}}), (std::vector<D>{D{VI{0, 0}}, D{VI{1}}}));
  EXPECT_TRUE(zipweave::crosswalk(upTo, D{std::nullopt}).empty());
}

TEST(Bicrosswalk, SidesKeptAndBothAligned) {
  using TI = base::These<int, char>;
  using Ch = std::vector<char>;
  const auto f = [](int a) { return VI{a, a + 1}; };
  const auto g = [](char c) { return Ch{c, c, c}; };
  // f gives two elements and g three, so the sides {1, 2} and {x, x, x} align to two pairs and a
  // final That('x').
  EXPECT_EQ(zipweave::bicrosswalk(f, g, TI::these(1, 'x')),
            (std::vector<TI>{TI::these(1, 'x'), TI::these(2, 'x'), TI::That('x')}));
  EXPECT_EQ(zipweave::bicrosswalk(f, g, TI::This(5)), (std::vector<TI>{TI::This(5), TI::This(6)}));
  using E = base::Either<int, char>;
  // An Either has one side to cross, so nothing is aligned: each char comes back in its own Right.
  // An empty side gives an empty vector, as the Left case below shows.
  EXPECT_EQ(zipweave::bisequenceL(base::Either<VI, Ch>(base::Right(Ch{'a', 'b'}))),
            (std::vector<E>{E(base::Right('a')), E(base::Right('b'))}));
  EXPECT_EQ(zipweave::bisequenceL(base::Either<VI, Ch>(base::Left(VI{}))), std::vector<E>{});
}

}  // namespace
