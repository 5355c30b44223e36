// Aligning and zipping of vectors, boxed vectors and hash maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zipweave/zipweave.hpp"

namespace {

using TI = base::These<int, char>;
using HM = std::unordered_map<int, int>;
using HC = std::unordered_map<int, char>;

// A boxed vector of ready values.
template <class A>
base::Vector<base::Lazy<A>> boxed(std::vector<A> xs) {
  // The parameter is the function's own copy, so the loop can move elements out of it without
  // changing the caller's vector. An empty argument gives a boxed vector of length 0.
  std::vector<base::Lazy<A>> out;
  for (A& x : xs) out.push_back(base::Lazy<A>::ready(std::move(x)));
  return base::Vector<base::Lazy<A>>::fromList(std::move(out));
}

// Checked at compile time, so a lost instance stops the build before a test can run.
static_assert(zipweave::IsZipweave<zipweave::BoxedVectorF> && zipweave::IsAlign<zipweave::BoxedVectorF> &&
              zipweave::IsZip<zipweave::BoxedVectorF>);

TEST(BoxedVectorAlign, FullLengthAtOnceAndOnlyTheElementsReadRaise) {
  // f raises on one-sided positions: the result still has max(n, m) elements, and only those
  // positions raise, each when it is read.
  int calls = 0;
  // The counter goes up before the throw, so a raising position counts as a call too. With {1, 2}
  // and "bc" position 0 gives 1 * 10 + 1 = 11 and position 1 gives 2 * 10 + 2 = 22.
  auto f = [&calls](const TI& t) {
    ++calls;
    if (!t.isThese()) throw std::runtime_error("one-sided");
    return *t.here() * 10 + (*t.there() - 'a');
  };
  struct Case {
    std::vector<int> xs;
    std::string ys;
    std::vector<int> good;  // the values at the two-sided positions, from 0
  };
  // The length of good is the number of two-sided positions. {1, 2, 3} with "a" has one, so
  // positions 1 and 2 must raise; {} with "ab" has none, so both raise; two empty inputs skip the
  // loop and expect zero calls.
  const Case cases[] = {
      {{1, 2, 3}, "a", {10}}, {{1}, "abc", {10}}, {{1, 2}, "bc", {11, 22}}, {{}, "ab", {}}, {{}, "", {}}};
  for (const Case& c : cases) {
    calls = 0;
    const auto r = zipweave::alignWith(f, boxed(c.xs), boxed(std::vector<char>(c.ys.begin(), c.ys.end())));
    ASSERT_EQ(r.length(), std::max(c.xs.size(), c.ys.size()));
    EXPECT_EQ(calls, 0);  // nothing computed yet
    // Each element is forced once, whether it yields a value or raises, so the count after the
    // loop must equal the length.
    for (std::size_t i = 0; i < r.length(); ++i) {
      if (i < c.good.size())
        EXPECT_EQ(r[i].force(), c.good[i]);
      else
        EXPECT_THROW(r[i].force(), std::runtime_error);
    }
    EXPECT_EQ(calls, int(r.length()));  // each element once
  }
  const auto aligned = zipweave::align(boxed<int>({1, 2}), boxed<char>({'a'}));
  EXPECT_EQ(aligned[0].force(), TI::these(1, 'a'));
  EXPECT_EQ(aligned[1].force(), TI::This(2));
  EXPECT_EQ((zipweave::nil<zipweave::BoxedVectorF, int>().length()), 0u);
}

TEST(BoxedVectorZip, ShorterLengthElementsOnDemand) {
  // The middle element raises when it is forced. Boxing, zipping and mapping must therefore leave
  // it alone: a throw from any of those steps would escape the EXPECT_THROW lines and fail the
  // test.
  std::vector<base::Lazy<int>> raw{base::Lazy<int>::ready(1),
                                   base::Lazy<int>([]() -> int { throw std::runtime_error("element"); }),
                                   base::Lazy<int>::ready(3)};
  const auto xs = base::Vector<base::Lazy<int>>::fromList(raw);
  const auto z = zipweave::zipWith([](int a, char b) { return a + b; }, xs, boxed<char>({'a', 'b', 'c', 'd'}));
  ASSERT_EQ(z.length(), 3u);
  EXPECT_EQ(z[0].force(), 1 + 'a');
  EXPECT_THROW(z[1].force(), std::runtime_error);  // only the position whose input raises
  EXPECT_EQ(z[2].force(), 3 + 'c');
  // The shorter side has one element, so the raising element at index 1 lies outside the result
  // and p[0] can be read.
  const auto p = zipweave::zip(xs, boxed<char>({'x'}));
  ASSERT_EQ(p.length(), 1u);
  EXPECT_EQ(p[0].force(), (std::pair<int, char>(1, 'x')));
  // Mapping has to stay deferred as well: index 2 gives 3 * 2 = 6 although index 1 still raises
  // when read.
  const auto m = base::fmap([](int v) { return v * 2; }, xs);
  EXPECT_EQ(m[2].force(), 6);
  EXPECT_THROW(m[1].force(), std::runtime_error);
}

TEST(VectorAlign, AsLongAsTheLongerVector) {
  struct Case {
    std::vector<int> xs;
    std::vector<char> ys;
    std::vector<TI> want;
  };
  const std::vector<Case> cases{
      {{1, 2, 3}, {'a'}, {TI::these(1, 'a'), TI::This(2), TI::This(3)}},
      {{}, {'a', 'b'}, {TI::That('a'), TI::That('b')}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zipweave::align(c.xs, c.ys), c.want);
    // The function returns just its index, so the expected result is 0, 1, 2 and so on up to the
    // longer length. For {1, 2, 3} with {'a'} that is 0, 1, 2, which shows that one-sided
    // positions are numbered too.
    std::vector<std::size_t> indices(c.want.size());
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
    EXPECT_EQ(zipweave::ialignWith([](std::size_t k, const TI&) { return k; }, c.xs, c.ys), indices);
  }
  // nil has no elements to deduce a type from, so int is named; aligned with it, the other
  // vector's element comes out as That.
  EXPECT_EQ(zipweave::align(zipweave::nil<base::VectorF, int>(), std::vector<char>{'a'}),
            std::vector<TI>{TI::That('a')});
}

TEST(VectorZip, AsLongAsTheShorterVector) {
  using P = std::pair<int, char>;
  EXPECT_EQ(zipweave::zip(std::vector<int>{1, 2, 3}, std::vector<char>{'a', 'b'}),
            (std::vector<P>{{1, 'a'}, {2, 'b'}}));
  EXPECT_TRUE(zipweave::zip(std::vector<int>{1}, std::vector<char>{}).empty());
  EXPECT_EQ(zipweave::izipWith([](std::size_t k, int, char) { return k; }, std::vector<int>{1, 2, 3},
                               std::vector<char>{'a', 'b'}),
            (std::vector<std::size_t>{0, 1}));
  int calls = 0;
  // One call must fill both result vectors. Running the function once per side would make the
  // count 6 instead of 3.
  const auto [a, b] = zipweave::unzipWith(
      [&calls](int x) {
        ++calls;
        return std::make_pair(x, -x);
      },
      std::vector<int>{1, 2, 3});
  EXPECT_EQ(b, (std::vector<int>{-1, -2, -3}));
  EXPECT_EQ(calls, 3);
}

// Ordered copies so that results compare independently of hash order.
template <class V>
std::map<int, V> sorted(const std::unordered_map<int, V>& m) {
  // std::map orders the entries by key, and the source holds each key once, so the copy loses
  // nothing.
  return {m.begin(), m.end()};
}

// A hash that puts every key in one bucket: collisions must combine like other keys.
struct Collide {
  // Any constant would do. With one bucket, a lookup can tell keys apart by equality alone.
  std::size_t operator()(int) const { return 7; }
};

TEST(HashMapAlign, UnionOfKeysFirstMapFirst) {
  struct Case {
    HM m;
    HC n;
    std::map<int, TI> want;
  };
  // In the last case key 1 is only in m and gives This(10), key 2 is in both and gives these(20,
  // 'b'), and key 3 is only in n and gives That('c').
  const std::vector<Case> cases{
      {{}, {}, {}},
      {{{1, 10}}, {}, {{1, TI::This(10)}}},
      {{}, {{2, 'b'}}, {{2, TI::That('b')}}},
      {{{1, 10}, {2, 20}}, {{2, 'b'}, {3, 'c'}}, {{1, TI::This(10)}, {2, TI::these(20, 'b')}, {3, TI::That('c')}}},
  };
  for (const auto& c : cases) EXPECT_EQ(sorted(zipweave::align(c.m, c.n)), c.want);

  using CM = std::unordered_map<int, int, Collide>;
  using CC = std::unordered_map<int, char, Collide>;
  // sorted() takes maps with the default hash, so the ordered copy is made by hand here.
  const auto got = zipweave::align(CM{{1, 10}, {2, 20}}, CC{{2, 'b'}, {3, 'c'}});
  EXPECT_EQ((std::map<int, TI>(got.begin(), got.end())),
            (std::map<int, TI>{{1, TI::This(10)}, {2, TI::these(20, 'b')}, {3, TI::That('c')}}));
}

TEST(HashMapAlign, UnalignUndoesAlign) {
  const HM m{{1, 10}, {2, 20}};
  const HC n{{2, 'b'}, {3, 'c'}};
  // Key 1 carries This and must be absent from b; key 3 carries That and must be absent from a.
  // Otherwise the originals would not come back.
  const auto [a, b] = zipweave::unalign(zipweave::align(m, n));
  EXPECT_EQ(a, m);
  EXPECT_EQ(b, n);
  int calls = 0;
  // The value 10 is not above 10, so key 1 goes to x alone, while 20 gives both sides and key 2
  // lands in x and y. Two calls for two entries means one per entry, not one per side.
  const auto [x, y] = zipweave::unalignWith(
      [&calls](int v) {
        ++calls;
        return v > 10 ? TI::these(v, 'x') : TI::This(v);
      },
      m);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(x, m);
  EXPECT_EQ(y, (HC{{2, 'x'}}));
}

TEST(HashMapZip, IntersectionOfKeysBuiltAtOnce) {
  const HM m{{1, 10}, {2, 20}};
  const HC n{{2, 'b'}, {3, 'c'}};
  EXPECT_EQ(zipweave::zip(m, n), (std::unordered_map<int, std::pair<int, char>>{{2, {20, 'b'}}}));
  // Key 2 is the one common key, so the result is 2 + 20 = 22 under that key.
  EXPECT_EQ(zipweave::izipWith([](int k, int x, char) { return k + x; }, m, n), (HM{{2, 22}}));
  // The function runs for every common key when the map is built.
  EXPECT_THROW(zipweave::zipWith([](int, char) -> int { throw std::runtime_error("boom"); }, m, n), std::runtime_error);
  const auto [a, b] = zipweave::unzip(std::unordered_map<int, std::pair<int, char>>{{2, {20, 'b'}}});
  EXPECT_EQ(a, (HM{{2, 20}}));
  EXPECT_EQ(b, (HC{{2, 'b'}}));
  EXPECT_TRUE((zipweave::nil<posiwalk::HashMapF<int>, int>().empty()));
}

}  // namespace
