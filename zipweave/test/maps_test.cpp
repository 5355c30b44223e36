// Aligning and zipping of ordered maps: union and intersection of keys, values on demand.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zipweave/zipweave.hpp"

namespace {

using TI = base::These<int, char>;
using MI = base::Map<int, int>;
using MC = base::Map<int, char>;

TEST(MapAlign, UnionOfKeysInOrder) {
  struct Case {
    MI a;
    MC b;
    std::vector<std::pair<int, TI>> want;
  };
  const std::vector<Case> cases{
      {{}, {}, {}},
      {MI::fromList({{2, 20}, {1, 10}}), {}, {{1, TI::This(10)}, {2, TI::This(20)}}},
      {{}, MC::fromList({{5, 'e'}}), {{5, TI::That('e')}}},
      {MI::fromList({{1, 10}, {3, 30}}),
       MC::fromList({{2, 'b'}, {3, 'c'}}),
       {{1, TI::This(10)}, {2, TI::That('b')}, {3, TI::these(30, 'c')}}},
  };
  for (const auto& c : cases) {
    // A key found in one map gives This or That, a key found in both gives these. In the last case
    // key 1 is only in a, key 2 only in b and key 3 in both, which gives This(10), That('b') and
    // these(30, 'c'). The want lists must be in ascending key order, even where fromList is given
    // key 2 before key 1.
    EXPECT_EQ(zipweave::align(c.a, c.b).toList(), c.want);
    // unalign undoes align.
    const auto [x, y] = zipweave::unalign(zipweave::align(c.a, c.b));
    EXPECT_EQ(x, c.a);
    EXPECT_EQ(y, c.b);
  }
}

TEST(MapAlign, AFailingValueRaisesOnlyWhenRead) {
  const auto a = MI::fromList({{1, 10}, {2, 20}});
  const auto b = MC::fromList({{2, 'b'}});
  const auto m = zipweave::alignWith(
      [](const TI& t) -> int {
        if (t.isThese()) throw std::runtime_error("boom");
        return 0;
      },
      a, b);
  // Listing the keys must not run the function: key 2 is in both maps, so reading its value here
  // would already throw.
  EXPECT_EQ(m.keys(), (std::vector<int>{1, 2}));
  EXPECT_EQ(m.lookup(1), 0);
  EXPECT_THROW(m.lookup(2), std::runtime_error);
  // The zip function never sees keys of one map only, and runs only when read.
  int calls = 0;
  // The comma operator counts the call and then returns x. The counter is captured by reference,
  // so it must outlive z, whose value is computed later.
  const auto z = zipweave::zipWith([&calls](int x, char) { return ++calls, x; }, a, b);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(z.toList(), (std::vector<std::pair<int, int>>{{2, 20}}));
  EXPECT_EQ(calls, 1);
}

// Each value keeps what it reads alive by itself: the sources, the result map and the other
// values may all be gone when it is read, and the function is released once nothing can call it.
TEST(MapAlign, ValuesOutliveSourcesAndResult) {
  // Each builder makes a map with keys 1 and 3 from `f` and two fresh sources; key 3 reads 35.
  using Build = std::function<base::Map<int, int>(std::function<int(int)>)>;
  const std::vector<std::pair<const char*, Build>> builders{
      {"alignWith",
       [](std::function<int(int)> f) {
         return zipweave::alignWith(
             [f](const TI& t) {
               // these_ picks one handler by side: This(10) passes 10 to f, and these(30, 'c')
               // passes 30, which f turns into 35.
               return f(t.these_([](int x) { return x; }, [](char) { return -1; }, [](int x, char) { return x; }));
             },
             MI::fromList({{1, 10}, {3, 30}}), MC::fromList({{3, 'c'}}));
       }},
      {"izipWith",
       [](std::function<int(int)> f) {
         // The key takes part in the sum so that a wrong index shows: key 3 gives 30 + 3 - 3 = 30,
         // and f makes it 35. Key 4 has no partner and is dropped.
         return zipweave::izipWith([f](int k, int x, int) { return f(x + k - 3); }, MI::fromList({{1, 10}, {3, 30}}),
                                   MI::fromList({{1, 0}, {3, 0}, {4, 0}}));
       }},
  };
  for (const auto& [name, build] : builders) {
    SCOPED_TRACE(name);
    auto owner = std::make_shared<int>(5);
    std::weak_ptr<int> seen = owner;
    base::Lazy<int> kept = base::Lazy<int>::ready(0);
    {
      std::vector<base::Lazy<int>> unread;
      {
        // Moving owner into the function leaves no reference in this scope, so the weak pointer
        // expires exactly when the last copy of the function is gone.
        const auto m = build([owner = std::move(owner)](int v) { return *owner + v; });
        ASSERT_EQ(m.keys(), (std::vector<int>{1, 3}));
        kept = *m.find(3);
        unread.push_back(*m.find(1));
      }
      // The map is gone, but two unread values remain, and each still needs the function.
      EXPECT_FALSE(seen.expired());
      EXPECT_EQ(kept.force(), 35);
    }
    // The value of key 1 was destroyed unread, and kept has already been computed, so nothing may
    // hold the function any longer. The second force below must therefore return the stored 35.
    EXPECT_TRUE(seen.expired());
    EXPECT_EQ(kept.force(), 35);
  }
}

TEST(MapSplit, FunctionsRunOncePerKey) {
  const auto m = MI::fromList({{1, 1}, {2, 2}, {3, 3}});
  int calls = 0;
  // Both result maps draw on the same pair for a key, so reading b and then a costs 3 calls, not
  // 6.
  const auto [a, b] = zipweave::unzipWith([&calls](int x) { return ++calls, std::make_pair(x, -x); }, m);
  EXPECT_EQ(b.toList(), (std::vector<std::pair<int, int>>{{1, -1}, {2, -2}, {3, -3}}));
  EXPECT_EQ(a.toList(), m.toList());
  EXPECT_EQ(calls, 3);
  calls = 0;
  // Only key 2 yields a char, so r has that key alone, while l has all three.
  const auto [l, r] =
      zipweave::unalignWith([&calls](int x) { return ++calls, x == 2 ? TI::these(x, 'z') : TI::This(x); }, m);
  EXPECT_EQ(l, m);
  EXPECT_EQ(r.toList(), (std::vector<std::pair<int, char>>{{2, 'z'}}));
  EXPECT_EQ(calls, 3);
}

TEST(MapIndexed, TheKeyIsTheIndex) {
  const auto a = base::IntMap<int>::fromList({{7, 1}, {9, 2}});
  const auto b = base::IntMap<char>::fromList({{9, 'x'}});
  const auto keys = zipweave::ialignWith([](std::int64_t k, const TI&) { return k; }, a, b);
  EXPECT_EQ(keys.toList(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{7, 7}, {9, 9}}));
  const auto z = zipweave::izipWith([](std::int64_t k, int x, char) { return k * 10 + x; }, a, b);
  // Key 9 gives 9 * 10 + 2 = 92; key 7 has no partner in b.
  EXPECT_EQ(z.toList(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{9, 92}}));
  EXPECT_TRUE((zipweave::nil<base::IntMapF, int>().empty()));
  EXPECT_EQ(base::show(b), "fromList [(9,'x')]");
}

}  // namespace
