// Aligning, zipping, repeating and unzipping lists, zip lists, non-empty lists, trees and
// optional values.
#include <gtest/gtest.h>

#include <pthread.h>
#include "family_testing/stack.hpp"

#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zipweave/zipweave.hpp"

namespace {

using base::LazyList;
using base::NonEmpty;
using base::Tree;
using base::ZipList;
using TI = base::These<int, char>;
using IL = LazyList<int>;
using CL = LazyList<char>;

CL chars(const std::string& s) { return CL::fromRange(s.begin(), s.end()); }

TEST(ListAlign, KeepsTheLongerListsPositions) {
  struct Case {
    std::vector<int> xs;
    std::string ys;
    std::vector<TI> want;
  };
  // The cases cover a longer first list, an empty first list, a longer second list and two empty
  // lists. {1} with "abc" pairs position 0 and leaves 'b' and 'c' as That.
  const std::vector<Case> cases{
      {{1, 2, 3}, "ab", {TI::these(1, 'a'), TI::these(2, 'b'), TI::This(3)}},
      {{}, "a", {TI::That('a')}},
      {{1}, "abc", {TI::these(1, 'a'), TI::That('b'), TI::That('c')}},
      {{}, "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zipweave::align(IL::fromVector(c.xs), chars(c.ys)).toVector(), c.want);
    // The zip list wrapper must give the same positions as the bare lists, so both share one
    // expected value.
    EXPECT_EQ(zipweave::align(ZipList<int>{IL::fromVector(c.xs)}, ZipList<char>{chars(c.ys)}).getZipList.toVector(),
              c.want);
  }
}

TEST(ListAlign, EndlessArgumentsAreWalkedOnDemand) {
  // One side is endless and the other empty, so the result is endless and must be cut before
  // toVector.
  EXPECT_EQ(zipweave::align(IL::repeat(1), CL()).take(3).toVector(), std::vector<TI>(3, TI::This(1)));
  // Both sides are endless here. The first counts up from 0, so after dropping 1000 cells its head
  // is 1000.
  const auto both = zipweave::align(IL::iterate([](int n) { return n + 1; }, 0), CL::repeat('z')).drop(1000);
  EXPECT_EQ(both.head(), TI::these(1000, 'z'));
  // alignWith calls its function only for the cells produced.
  int calls = 0;
  // The function returns its own call count, so the elements 1, 2, 3, 4 show the order of the
  // calls. The total of 4 shows that no cell past the cut was computed.
  const auto out = zipweave::alignWith([&calls](const TI&) { return ++calls; }, IL::repeat(1), CL::repeat('a'));
  EXPECT_EQ(out.take(4).toVector(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(calls, 4);
}

TEST(ListAlign, NilAlignedMarksEveryPositionOneSided) {
  const auto out = zipweave::align(zipweave::nil<base::LazyListF, int>(), chars("ab"));
  EXPECT_EQ(out.toVector(), (std::vector<TI>{TI::That('a'), TI::That('b')}));
  EXPECT_EQ((zipweave::nil<base::OptionalF, int>()), std::nullopt);
}

TEST(ListZip, StopsAtTheShorterAndPairsWithRepeat) {
  using P = std::pair<int, char>;
  EXPECT_EQ(zipweave::zip(IL::of({1, 2, 3}), chars("ab")).toVector(), (std::vector<P>{{1, 'a'}, {2, 'b'}}));
  // The repeated list has no end, so the finite list alone sets the length of the result.
  EXPECT_EQ(zipweave::zip(IL::of({1, 2}), zipweave::repeat<base::LazyListF>('x')).toVector(),
            (std::vector<P>{{1, 'x'}, {2, 'x'}}));
  const auto z = zipweave::zipWith([](int a, int b) { return a * b; }, ZipList<int>{IL::of({2, 3})},
                                   zipweave::repeat<base::ZipListF>(10));
  EXPECT_EQ(z.getZipList.toVector(), (std::vector<int>{20, 30}));
}

TEST(Indexed, PositionsAreNumberedFromTheFront) {
  // The generic second parameter lets one function serve lists and non-empty lists. izipWith
  // passes its two elements separately, so those checks need a function of three parameters.
  const auto keep = [](std::size_t k, const auto&) { return k; };
  using V = std::vector<std::size_t>;
  EXPECT_EQ(zipweave::ialignWith(keep, chars("abc"), chars("d")).toVector(), (V{0, 1, 2}));
  EXPECT_EQ(zipweave::izipWith([](std::size_t k, char, char) { return k; }, chars("abc"), chars("d")).toVector(),
            (V{0}));
  // irepeat builds an endless list from the index alone, so it is cut before it is turned into a
  // vector.
  EXPECT_EQ(zipweave::irepeat<base::LazyListF>([](std::size_t k) { return k; }).take(3).toVector(), (V{0, 1, 2}));
  EXPECT_EQ(zipweave::irepeat<base::ZipListF>([](std::size_t k) { return k * 2; }).getZipList.take(2).toVector(),
            (V{0, 2}));
  // The first element is stored apart from the rest, so the numbering must carry on at 1 for the
  // rest instead of starting again at 0. Three positions give 0, 1, 2.
  const auto ne = zipweave::ialignWith(keep, NonEmpty<char>('a'), NonEmpty<char>('b', {'c', 'd'}));
  EXPECT_EQ(ne.toList(), (V{0, 1, 2}));
  // The rests are {'x'} and nothing, which zip to nothing, so index 0 from the two first elements
  // is all that remains.
  const auto nz =
      zipweave::izipWith([](std::size_t k, char, char) { return k; }, NonEmpty<char>('a', {'x'}), NonEmpty<char>('b'));
  EXPECT_EQ(nz.toList(), (V{0}));
}

TEST(NonEmptyAlign, FirstElementsPairThenTheRestsAlign) {
  // Both arguments have a first element, so 1 and 'a' pair up in any case. The rests, empty and
  // {'b', 'c'}, then align to two That values.
  const auto a = zipweave::align(NonEmpty<int>(1), NonEmpty<char>('a', {'b', 'c'}));
  EXPECT_EQ(a.toList(), (std::vector<TI>{TI::these(1, 'a'), TI::That('b'), TI::That('c')}));
  const auto z = zipweave::zip(NonEmpty<int>(1), NonEmpty<char>('a', {'b', 'c'}));
  EXPECT_EQ(z.toList(), (std::vector<std::pair<int, char>>{{1, 'a'}}));
}

Tree<int> leaf(int x) { return Tree<int>(x); }

TEST(TreeAlign, KeepsTheUnionOfTheShapes) {
  const Tree<int> s(1, {leaf(2)});
  const Tree<char> t('a', {Tree<char>('b'), Tree<char>('c', {Tree<char>('d')})});
  // The roots pair, and the first children 2 and 'b' pair. The second child 'c' has no partner, so
  // its whole subtree becomes That, down to 'd'.
  const Tree<TI> want(TI::these(1, 'a'),
                      {Tree<TI>(TI::these(2, 'b')), Tree<TI>(TI::That('c'), {Tree<TI>(TI::That('d'))})});
  EXPECT_EQ(zipweave::align(s, t), want);
  // The one-sided subtree on the other side.
  const Tree<TI> mirrored(TI::these(1, 'a'), {Tree<TI>(TI::these(2, 'b'))});
  EXPECT_EQ(zipweave::align(s, Tree<char>('a', {Tree<char>('b')})), mirrored);
}

TEST(TreeZip, KeepsTheIntersectionOfTheShapes) {
  using P = std::pair<int, char>;
  const Tree<int> s(1, {leaf(2), leaf(3)});
  const Tree<char> t('a', {Tree<char>('b')});
  // Node 3 has no partner among the children of 'a', so it is left out; a zip keeps just the
  // positions present in both trees.
  EXPECT_EQ(zipweave::zip(s, t), Tree<P>(P{1, 'a'}, {Tree<P>(P{2, 'b'})}));
}

// A chain of n nodes: 0 -> 1 -> ... -> n-1.
Tree<int> chain(int n) {
  // Built from the deepest node upwards, so each round wraps the finished part by moving it and no
  // recursion is needed. chain(3) starts with 2, then makes 1 -> 2, then 0 -> 1 -> 2. n must be at
  // least 1, because the first node is made before the loop.
  Tree<int> t(n - 1);
  for (int i = n - 2; i >= 0; --i) {
    Tree<int> up(i);
    // t has to be moved into the new parent before the next line overwrites it.
    up.subForest.push_back(std::move(t));
    t = std::move(up);
  }
  return t;
}

static_assert(zipweave::IsRepeat<base::TreeF>);
// The endless tree is a type of its own but carries the same tag as Tree.
static_assert(std::is_same_v<base::TagOf<zipweave::TreeRepeat<int>>, base::TreeF>);

TEST(TreeRepeat, ZippedWithAFiniteTreeGivesThatTreesShape) {
  using P = std::pair<int, char>;
  using Q = std::pair<char, int>;
  // This tree has no end, so the test reads single nodes of it or zips it with a finite tree.
  const auto xs = zipweave::repeat<base::TreeF>('x');
  struct Case {
    const char* name;
    Tree<int> t;
  };
  const Case cases[] = {
      {"a leaf", leaf(1)},
      {"wide", Tree<int>(1, {leaf(2), leaf(3), leaf(4)})},
      {"deep and uneven", Tree<int>(1, {Tree<int>(2, {Tree<int>(3, {leaf(4)})}), leaf(5)})},
  };
  for (const Case& c : cases) {
    // The expected tree is the finite one mapped in place, which fixes shape and labels together.
    // Both argument orders are checked because the two arguments have different types.
    EXPECT_EQ(zipweave::zip(c.t, xs), c.t.map([](int v) { return P{v, 'x'}; })) << c.name;
    EXPECT_EQ(zipweave::zip(xs, c.t), c.t.map([](int v) { return Q{'x', v}; })) << c.name;
    EXPECT_EQ(zipweave::zipWith([](int v, char ch) { return v + ch; }, c.t, xs), c.t.map([](int v) { return v + 'x'; }))
        << c.name;
  }
  // Its children are itself, however far one goes; two repeated trees zip to a repeated tree.
  EXPECT_EQ(xs.child(3).child(1000).rootLabel, 'x');
  // Both inputs are endless, so the zip has to be made without walking them to an end. A label
  // seven children along is still 'x' + 1.
  const auto both = zipweave::zipWith([](char a, int b) { return a + b; }, xs, zipweave::repeat<base::TreeF>(1));
  EXPECT_EQ(both.child(7).rootLabel, 'x' + 1);
  EXPECT_EQ(zipweave::zip(chain(100000), xs).size(), 100000u);  // deep: no recursion
}

TEST(DeepAndLong, DeepTreesNoStackGrowth) {
  const Tree<int> deep = chain(100000);
  // The lower 50,000 nodes have a partner on neither level, so the union keeps the size of the
  // longer chain, 100,000.
  const auto aligned = zipweave::align(deep, chain(50000));
  EXPECT_EQ(aligned.size(), 100000u);
  EXPECT_EQ(zipweave::zip(deep, deep).size(), 100000u);
  const auto [l, r] = zipweave::unzipWith([](int x) { return std::make_pair(x, -x); }, deep);
  EXPECT_EQ(r.size(), 100000u);
}

TEST(DeepAndLong, LongListsNoStackGrowth) {
  const std::size_t n = 300000;
  // generate has no end of its own; take fixes the length at 300,000.
  const auto xs = IL::generate([](std::size_t i) { return static_cast<int>(i); }).take(n);
  // The second list ends after two elements, so the remaining 299,998 positions are one-sided and
  // must still be walked without recursion.
  EXPECT_EQ(zipweave::align(xs, chars("ab")).length(), n);
  const std::size_t m = n;
  const auto& ys = xs;
  const auto [a, b] = zipweave::unzip(zipweave::zip(ys, ys));
  EXPECT_EQ(a.length(), m);
  // Reading the last element walks the whole second result: position 299,999 holds 299999.
  EXPECT_EQ(b.drop(m - 1).head(), static_cast<int>(m - 1));
}

TEST(DeepAndLong, ChainsOfZipsAlignsAndIndexedMapsOnASmallStack) {
  // Each result is zipped (aligned, mapped with indices) again, 300,000 times: reading an element
  // of the last goes through every one, in a loop, on the runtime's 256 KiB thread stack too.
  constexpr int kLinks = 300'000;
  // One endless list serves as the starting point of every chain and as the second argument of
  // each zipWith link.
  const IL nats = IL::iterate([](int v) { return v + 1; }, 0);
  struct Case {
    const char* name;
    std::function<IL(const IL&)> step;
    std::vector<int> want;  // the first three elements at the end
  };
  // zipWith adds and subtracts b, so both inputs are read while each link adds 1, and element i
  // ends as i + 300,000. In alignWith the third element has no char but still has its int, so it
  // grows the same way. imap adds the index on each link, so element i ends as i + i * 300,000,
  // giving 0, 300001 and 600002.
  const Case cases[] = {
      {"zipWith",
       [&nats](const IL& xs) { return zipweave::zipWith([](int a, int b) { return a + b - b + 1; }, xs, nats); },
       {kLinks, kLinks + 1, kLinks + 2}},
      {"alignWith",
       [](const IL& xs) {
         return zipweave::alignWith([](const TI& t) { return t.here() ? *t.here() + 1 : -1; }, xs, chars("ab"));
       },
       {kLinks, kLinks + 1, kLinks + 2}},
      {"imap",
       [](const IL& xs) { return posiwalk::imap([](std::size_t i, int x) { return x + int(i); }, xs); },
       {0, kLinks + 1, 2 * kLinks + 2}},
  };
  for (const Case& c : cases)
    family_testing::onStackOf(std::size_t{256} << 10, [&c, &nats] {
      IL xs = nats;
      for (int i = 0; i < kLinks; ++i) xs = c.step(xs);
      EXPECT_EQ(xs.take(3).toVector(), c.want) << c.name;
      // This chain is released without being read, so tearing down 300,000 links must not recurse
      // on the small stack either.
      IL unread = nats;
      for (int i = 0; i < kLinks; ++i) unread = c.step(unread);  // dropped unread
    });
}

TEST(Unzip, SplitsPairsPositionByPosition) {
  const auto [a, b] = zipweave::unzip(LazyList<std::pair<int, char>>::of({{1, 'a'}, {2, 'b'}}));
  EXPECT_EQ(a.toVector(), (std::vector<int>{1, 2}));
  EXPECT_EQ(b.toVector(), (std::vector<char>{'a', 'b'}));
  // An optional pair splits into two optionals, both present here.
  const auto [x, y] = zipweave::unzip(std::optional<std::pair<int, char>>({3, 'c'}));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 'c');
}

TEST(Unzip, CallsItsFunctionOncePerElementWhicheverSidesAreRead) {
  int calls = 0;
  const auto split = [&calls](int x) {
    ++calls;
    return std::make_pair(x, x * 2);
  };
  const std::vector<int> v{1, 2, 3, 4};
  {
    // The first result is walked to its end before the second is touched. The count stays at 4, so
    // the pairs computed for one side are reused by the other; computing them again would make it
    // 8.
    const auto [a, b] = zipweave::unzipWith(split, IL::fromVector(v));
    EXPECT_EQ(a.toVector(), v);
    EXPECT_EQ(b.toVector(), (std::vector<int>{2, 4, 6, 8}));
  }
  EXPECT_EQ(calls, 4);
  calls = 0;
  {
    const auto [a, b] = zipweave::unzipWith(split, ZipList<int>{IL::fromVector(v)});
    // Taking the lengths walks both lists without looking at a value, and still costs one call per
    // element: 4 + 4 cells, 4 calls.
    EXPECT_EQ(b.getZipList.length() + a.getZipList.length(), 8u);
  }
  EXPECT_EQ(calls, 4);
  calls = 0;
  // Just the second result is read here, yet each of the four elements is split once.
  const auto [na, nb] = zipweave::unzipWith(split, NonEmpty<int>(1, {2, 3, 4}));
  EXPECT_EQ(nb.toList(), (std::vector<int>{2, 4, 6, 8}));
  EXPECT_EQ(calls, 4);
  calls = 0;
  // Flattening lists a node before its children, so the labels 1, 2, 3, 4 come out in the order of
  // v.
  const auto [ta, tb] = zipweave::unzipWith(split, Tree<int>(1, {leaf(2), Tree<int>(3, {leaf(4)})}));
  EXPECT_EQ(base::flatten(ta), v);
  EXPECT_EQ(calls, 4);
}

TEST(Unzip, AFailingPairRaisesWhenTheListResultIsExamined) {
  const auto boom = [](int x) -> std::pair<int, int> {
    if (x == 1) throw std::runtime_error("boom");
    return {x, x};
  };
  // The first element fails and no result is read, so the call itself raises: the first pair is
  // computed before unzipWith returns.
  EXPECT_THROW(zipweave::unzipWith(boom, IL::of({1, 2})), std::runtime_error);
  // Beyond the failing element nothing is touched before it is walked.
  const auto [a, b] = zipweave::unzipWith(boom, IL::of({2, 1}));
  EXPECT_EQ(a.head(), 2);
  // Moving to the second cell computes its pair, so tail raises even though no value in that cell
  // is read.
  EXPECT_THROW(b.tail(), std::runtime_error);
}

TEST(OptionalAlign, AtMostOnePosition) {
  using O = std::optional<TI>;
  struct Case {
    std::optional<int> x;
    std::optional<char> y;
    O want;
  };
  // These has no form without a side, so two absent inputs give an absent result instead of an
  // empty These.
  const std::vector<Case> cases{{1, 'a', TI::these(1, 'a')},
                                {1, std::nullopt, TI::This(1)},
                                {std::nullopt, 'a', TI::That('a')},
                                {std::nullopt, std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(zipweave::align(c.x, c.y), c.want);
    // unalign undoes align.
    EXPECT_EQ(zipweave::unalign(c.want), std::make_pair(c.x, c.y));
  }
  EXPECT_EQ(zipweave::zip(std::optional<int>(1), std::optional<char>()), std::nullopt);
  // An optional holds at most one value, so repeating 5 gives a single 5 where a list would be
  // endless.
  EXPECT_EQ(zipweave::repeat<base::OptionalF>(5), std::optional<int>(5));
}

}  // namespace
