// Aligning, zipping and crosswalking of sequences.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "zipweave/zipweave.hpp"

namespace {

using base::Seq;
using TI = base::These<int, char>;

// Gives the indices 0 to n - 1, the expected result wherever a function returns its own position;
// empty for n = 0.
std::vector<std::size_t> upTo(std::size_t n) {
  std::vector<std::size_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

// Slices (a drop, a take) share storage with a longer sequence: only their own window counts.
const Seq<int> kLong{0, 1, 2, 3, 4};
// The first element differs from the rest, so a slice that ignored its offset would show: drop(1)
// must start at 'a', while take(1) must hold only 'z'.
const Seq<char> kChars{'z', 'a', 'b', 'c'};

TEST(SeqAlign, ShapeFromTheTwoLengths) {
  struct Case {
    Seq<int> xs;
    Seq<char> ys;
    std::vector<TI> want;
  };
  const std::vector<Case> cases{
      {{1, 2, 3}, {'a'}, {TI::these(1, 'a'), TI::This(2), TI::This(3)}},
      {{7}, {'a', 'b'}, {TI::these(7, 'a'), TI::That('b')}},
      {{1, 2}, {'a', 'b'}, {TI::these(1, 'a'), TI::these(2, 'b')}},
      {{}, {'a', 'b'}, {TI::That('a'), TI::That('b')}},
      {{1, 2}, {}, {TI::This(1), TI::This(2)}},
      {{}, {}, {}},
      {kLong.drop(3), kChars.drop(1), {TI::these(3, 'a'), TI::these(4, 'b'), TI::That('c')}},
      {kLong.take(3).drop(1), kChars.take(1), {TI::these(1, 'z'), TI::This(2)}},
  };
  for (const auto& c : cases) {
    const auto got = zipweave::align(c.xs, c.ys);
    EXPECT_EQ(got.toVector(), c.want);
    // Positions count from the start of the window, not of the shared storage: kLong.drop(3)
    // against kChars.drop(1) gives 0, 1, 2. Aligning runs to the longer length, which is the size
    // of want.
    EXPECT_EQ(zipweave::ialignWith([](std::size_t k, const TI&) { return k; }, c.xs, c.ys).toVector(),
              upTo(c.want.size()));
    // Zipping stops at the shorter input, so its indices end there too.
    const std::size_t shorter = std::min(c.xs.size(), c.ys.size());
    EXPECT_EQ(zipweave::izipWith([](std::size_t k, int, char) { return k; }, c.xs, c.ys).toVector(), upTo(shorter));
  }
  EXPECT_TRUE(zipweave::align(zipweave::nil<base::SeqF, int>(), zipweave::nil<base::SeqF, char>()).empty());
  EXPECT_EQ(zipweave::align(zipweave::nil<base::SeqF, int>(), Seq<char>{'a'}).toVector(),
            std::vector<TI>{TI::That('a')});
}

TEST(SeqAlign, FunctionRunsOncePerPositionWithItsSide) {
  int calls = 0;
  // Returns a letter for the side that is present, with 'B' for both, and counts its calls by
  // reference.
  const auto tag = [&calls](const TI& t) {
    ++calls;
    return t.isThis() ? 'L' : t.isThat() ? 'R' : 'B';
  };
  EXPECT_EQ(zipweave::alignWith(tag, Seq<int>{1, 2, 3}, Seq<char>{'a'}).toVector(), (std::vector<char>{'B', 'L', 'L'}));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(zipweave::alignWith(tag, Seq<int>{1}, Seq<char>{'a', 'b'}).toVector(), (std::vector<char>{'B', 'R'}));
  // The counter is not reset between the two calls: 3 positions before plus 2 here.
  EXPECT_EQ(calls, 5);
  // Where both sides have an element the two are appended, {1} and {3} giving {1, 3}; the
  // unmatched {2} passes through unchanged.
  const auto s = zipweave::salign(Seq<std::vector<int>>{{1}, {2}}, Seq<std::vector<int>>{{3}});
  EXPECT_EQ(s.toVector(), (std::vector<std::vector<int>>{{1, 3}, {2}}));
}

TEST(SeqZip, ShorterLengthAndUnzipBack) {
  using P = std::pair<int, char>;
  EXPECT_EQ(zipweave::zip(Seq<int>{1, 2, 3}, Seq<char>{'a', 'b'}).toVector(), (std::vector<P>{{1, 'a'}, {2, 'b'}}));
  EXPECT_TRUE(zipweave::zip(Seq<int>{1}, Seq<char>{}).empty());
  // kLong.drop(2) is 2, 3, 4, so the products are 2 * 10 and 3 * 100; the 4 has no partner.
  EXPECT_EQ(zipweave::zipWith([](int x, int y) { return x * y; }, kLong.drop(2), Seq<int>{10, 100}).toVector(),
            (std::vector<int>{20, 300}));

  const auto [as, bs] = zipweave::unzip(Seq<P>{{1, 'a'}, {2, 'b'}});
  EXPECT_EQ(as, (Seq<int>{1, 2}));
  EXPECT_EQ(bs, (Seq<char>{'a', 'b'}));
  int calls = 0;
  // One call yields both halves, and only the two elements in the window, 3 and 4, are visited.
  const auto [ps, ns] = zipweave::unzipWith(
      [&calls](int x) {
        ++calls;
        return std::make_pair(x, -x);
      },
      kLong.drop(3));
  EXPECT_EQ(ns, (Seq<int>{-3, -4}));
  EXPECT_EQ(calls, 2);
  const auto [e1, e2] = zipweave::unzip(Seq<P>{});
  EXPECT_TRUE(e1.empty() && e2.empty());
}

TEST(SeqCrosswalk, SourceAndTarget) {
  // A sequence of sequences transposes, ragged rows included.
  const Seq<Seq<int>> rows{{1, 2, 3}, {4}, {}, {5, 6}};
  // Gaps close up instead of being padded: column 1 takes 2 from the first row and 6 from the
  // last, since the rows between are too short, and gives {2, 6}.
  EXPECT_EQ(zipweave::sequenceL(rows).toVector(), (std::vector<Seq<int>>{{1, 4, 5}, {2, 6}, {3}}));
  EXPECT_TRUE(zipweave::sequenceL(Seq<Seq<int>>{}).empty());
  // Into optional values: all or nothing present per target position.
  const auto some = [](int x) { return x > 0 ? std::optional<int>(x) : std::nullopt; };
  // The absent result for -2 is simply left out, giving {1, 3}. The whole is nullopt only when no
  // element gives a value, as with {-1} below.
  EXPECT_EQ(zipweave::crosswalk(some, Seq<int>{1, -2, 3}), std::optional<Seq<int>>(Seq<int>{1, 3}));
  EXPECT_EQ(zipweave::crosswalk(some, Seq<int>{-1}), std::nullopt);
  // A list as the source, sequences as the target.
  const auto twice = [](int x) { return Seq<int>{x, x}; };
  // 1 becomes {1, 1} and 2 becomes {2, 2}; aligning them collects 1 and 2 at both target
  // positions, hence two equal lists.
  EXPECT_EQ(zipweave::crosswalk(twice, base::LazyList<int>::of({1, 2})).toVector(),
            (std::vector<base::LazyList<int>>{base::LazyList<int>::of({1, 2}), base::LazyList<int>::of({1, 2})}));
}

}  // namespace
