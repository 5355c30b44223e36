/*
 * Checks the reader transformer built on a representable functor, where getReaderT is a container
 * holding one inner computation per index. Over Complex the index is a bool, false for realPart
 * and true for imagPart, so results can be read straight from the two parts; over functions the
 * index is the argument. Class operations go through tables such as Monad<LR>, while ask, local
 * and the run functions are called directly. The tests share only aliases, so each can be changed
 * alone.
 */
#include "adjunctions/monad/representable/reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "base/identity.hpp"
#include "base/non_empty.hpp"

namespace {

namespace rd = adjunctions::monad::representable::reader;
using Cx = base::ComplexF;
using V = base::VectorF;
using I = base::IdentityF;
using S = std::string;
using FnS = base::FunctionF<S>;
template <class B>
using ListReader = rd::ReaderT<Cx, V, B>;
using LR = rd::ReaderTF<Cx, V>;

static_assert(base::IsMonad<LR>);
static_assert(base::IsMonadReader<LR>);
static_assert(base::IsBind<rd::ReaderTF<Cx, I>>);
static_assert(base::IsFoldable<LR>);
static_assert(base::IsTraversable<LR>);
// These three take FnS, whose string index is a monoid, because the comonad reads at the neutral
// element and shifts by appending.
static_assert(adjunctions::IsRepresentable<rd::ReaderTF<FnS, I>>);
static_assert(comonad::IsComonad<rd::ReaderTF<FnS, I>>);
static_assert(base::IsExtend<rd::ReaderTF<FnS, I>>);

TEST(RepReader, RunAskLocalReader) {
  auto x = rd::readerT<Cx, V>([](bool i) { return std::vector<int>{i ? 2 : 1}; });
  EXPECT_EQ(rd::runReaderT(x)(true), (std::vector<int>{2}));
  auto a = rd::ask<Cx, V>();
  EXPECT_EQ(rd::runReaderT(a)(true), (std::vector<bool>{true}));
  // The index is changed before x sees it: asked at true, x is read at false and gives its list
  // {1}.
  EXPECT_EQ(rd::runReaderT(rd::local([](bool i) { return !i; }, x))(true), (std::vector<int>{1}));
  EXPECT_EQ(rd::runReaderT(rd::reader<Cx, V>([](bool i) { return i ? 'y' : 'n'; }))(false), (std::vector<char>{'n'}));
  auto viaDefault = base::MonadReaderDefaults<LR>::reader([](bool i) { return i ? 1 : 0; });
  EXPECT_EQ(viaDefault.getReaderT.imagPart, (std::vector<int>{1}));
  auto plain = rd::readerT<FnS, I>([](const S& s) { return base::Identity<std::size_t>{s.size()}; });
  EXPECT_EQ(rd::runReader(plain, S("abc")), 3u);
}

// Each position runs its own inner computation and continues at the same position.
TEST(RepReader, BindAndApplyStayAtTheirPosition) {
  ListReader<int> x{{{1, 2}, {10}}};
  auto k = [](int a) { return ListReader<int>{{{a, -a}, {a * 100}}}; };
  // The real list runs k on 1 and 2 and keeps only the real parts of the answers, {1, -1} and {2,
  // -2}, joined in order. The imaginary list runs k on 10 and keeps {1000}; parts that belong to
  // the other index are dropped.
  auto b = base::Monad<LR>::bind(x, k);
  EXPECT_EQ(b.getReaderT.realPart, (std::vector<int>{1, -1, 2, -2}));
  EXPECT_EQ(b.getReaderT.imagPart, (std::vector<int>{1000}));
  rd::ReaderT<Cx, I, int> y{{{1}, {2}}};
  auto bf = base::Bind<rd::ReaderTF<Cx, I>>::bindF(y, [](int a) {
    return rd::ReaderT<Cx, I, int>{{{a * 10}, {a * 100}}};
  });
  EXPECT_EQ(bf.getReaderT, (base::Complex<base::Identity<int>>{{10}, {200}}));
  ListReader<std::function<int(int)>> fs{
      {{[](int v) { return v + 1; }}, {[](int v) { return v * 2; }, [](int v) { return -v; }}}};
  // Functions meet only arguments of the same position: v + 1 is applied to {1, 2}, while doubling
  // and negating are both applied to {10}.
  auto ap = base::Applicative<LR>::ap(fs, x);
  EXPECT_EQ(ap.getReaderT.realPart, (std::vector<int>{2, 3}));
  EXPECT_EQ(ap.getReaderT.imagPart, (std::vector<int>{20, -10}));
  auto p = base::Applicative<LR>::pure(5);
  EXPECT_EQ(p.getReaderT.imagPart, (std::vector<int>{5}));
  auto l = base::MonadTrans<LR>::lift(std::vector<int>{7, 8});
  EXPECT_EQ(l.getReaderT.realPart, (std::vector<int>{7, 8}));
  auto m = base::fmap([](int v) { return v * 3; }, x);
  EXPECT_EQ(m.getReaderT.realPart, (std::vector<int>{3, 6}));
}

TEST(RepReader, FoldsInPositionOrder) {
  ListReader<int> x{{{1, 2}, {3}}};
  EXPECT_EQ(base::toList(x), (std::vector<int>{1, 2, 3}));
  // Subtraction shows the grouping: from the right 1 - (2 - 3) = 2, from the left (1 - 2) - 3 =
  // -4.
  EXPECT_EQ(base::Foldable<LR>::foldr1(std::minus<int>(), x), 2);
  EXPECT_EQ(base::Foldable<LR>::foldl1(std::minus<int>(), x), -4);
  ListReader<int> none{{{}, {}}};
  struct Case {
    const char* msg;
    std::function<void()> run;
  };
  // Each message doubles as the expected exception text, so it has to match what() exactly, the
  // name of the fold included.
  std::vector<Case> cases{
      {"foldr1: empty structure", [&] { base::Foldable<LR>::foldr1(std::minus<int>(), none); }},
      {"foldl1: empty structure", [&] { base::Foldable<LR>::foldl1(std::minus<int>(), none); }},
      {"maximum: empty structure", [&] { base::Foldable<LR>::maximum(none); }},
      {"minimum: empty structure", [&] { base::Foldable<LR>::minimum(none); }},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.msg;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), c.msg);
    }
  }
  EXPECT_TRUE(base::Foldable<LR>::null(none));
  EXPECT_EQ(base::Foldable<LR>::length(none), 0);
}

// Over non-empty inner lists the fold needs no identity, and keeps the elements' order.
TEST(RepReader, FoldsNonEmptyInnerListsIntoASemigroup) {
  using NR = rd::ReaderTF<I, base::NonEmptyF>;
  static_assert(base::IsFoldable1<NR>);
  static_assert(!base::IsFoldable1<LR>);  // a vector may be empty
  rd::ReaderT<I, base::NonEmptyF, S> x{base::Identity<base::NonEmpty<S>>{base::NonEmpty<S>("a", {"b", "c"})}};
  EXPECT_EQ(base::Foldable1<NR>::fold1(x), "abc");
  EXPECT_EQ(base::Foldable1<NR>::foldMap1([](const S& t) { return t + "."; }, x), "a.b.c.");
  rd::ReaderT<I, base::NonEmptyF, S> one{base::Identity<base::NonEmpty<S>>{base::NonEmpty<S>("z")}};
  EXPECT_EQ(base::Foldable1<NR>::fold1(one), "z");
}

// The other non-empty folds, through the same table: ends, extremes and one-sided folds.
TEST(RepReader, NonEmptyFoldsOfAllSlots) {
  using NR = rd::ReaderTF<I, base::NonEmptyF>;
  using T1 = base::Foldable1<NR>;
  rd::ReaderT<I, base::NonEmptyF, S> x{base::Identity<base::NonEmpty<S>>{base::NonEmpty<S>("b", {"c", "a", "c"})}};
  EXPECT_EQ(T1::toNonEmpty(x), base::NonEmpty<S>("b", {"c", "a", "c"}));
  EXPECT_EQ(T1::head(x), "b");
  EXPECT_EQ(T1::last(x), "c");
  EXPECT_EQ(T1::maximum(x), "c");
  EXPECT_EQ(T1::minimum(x), "a");
  EXPECT_EQ(T1::foldMap1Prime([](const S& t) { return t + "."; }, x), "b.c.a.c.");
  const auto wrapped = [](const S& t) { return "<" + t + ">"; };
  const auto right = [](const S& e, const S& acc) { return "(" + e + " " + acc + ")"; };
  const auto left = [](const S& acc, const S& e) { return "(" + acc + " " + e + ")"; };
  // The right fold wraps the last element, c, and works back to b; the left fold wraps the first,
  // b, and works towards the end. The Prime forms must give the same strings.
  EXPECT_EQ(T1::foldrMap1(wrapped, right, x), "(b (c (a <c>)))");
  EXPECT_EQ(T1::foldrMap1Prime(wrapped, right, x), "(b (c (a <c>)))");
  EXPECT_EQ(T1::foldlMap1(wrapped, left, x), "(((<b> c) a) c)");
  EXPECT_EQ(T1::foldlMap1Prime(wrapped, left, x), "(((<b> c) a) c)");
  rd::ReaderT<I, base::NonEmptyF, S> one{base::Identity<base::NonEmpty<S>>{base::NonEmpty<S>("z")}};
  EXPECT_EQ(T1::foldrMap1(wrapped, right, one), "<z>");
  EXPECT_EQ(T1::foldlMap1(wrapped, left, one), "<z>");
  EXPECT_EQ(T1::head(one), T1::last(one));
}

TEST(RepReader, TraverseFailsAsAWhole) {
  ListReader<int> x{{{1, 2}, {3}}};
  auto half = [](int v) { return v % 2 == 1 ? std::optional<int>(v * 10) : std::nullopt; };
  // The 2 is even, so half gives nullopt for it and the whole traversal is empty, although 1 and 3
  // succeed.
  EXPECT_FALSE(base::Traversable<LR>::traverse<base::OptionalF>(half, x).has_value());
  auto ok = base::Traversable<LR>::traverse<base::OptionalF>(half, ListReader<int>{{{1}, {3, 5}}});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->getReaderT.imagPart, (std::vector<int>{30, 50}));
}

// Over non-empty inner lists the traversal needs only an Apply effect: position by position, in order.
TEST(RepReader, Traverse1WithAnApplyEffect) {
  using NR = rd::ReaderTF<I, base::NonEmptyF>;
  static_assert(base::IsTraversable1<NR>);
  static_assert(!base::IsTraversable1<LR>);
  std::vector<int> seen;
  auto odd = [&seen](int v) {
    seen.push_back(v);
    return v % 2 == 1 ? std::optional<int>(v * 10) : std::nullopt;
  };
  rd::ReaderT<I, base::NonEmptyF, int> x{base::Identity<base::NonEmpty<int>>{base::NonEmpty<int>(5, {1, 3})}};
  auto ok = base::Traversable1<NR>::traverse1<base::OptionalF>(odd, x);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->getReaderT.runIdentity, base::NonEmpty<int>(50, {10, 30}));
  // Checked before the traversals of y, because odd appends to the same vector there too.
  EXPECT_EQ(seen, (std::vector<int>{5, 1, 3}));
  rd::ReaderT<I, base::NonEmptyF, int> y{base::Identity<base::NonEmpty<int>>{base::NonEmpty<int>(1, {2, 3})}};
  EXPECT_FALSE(base::Traversable1<NR>::traverse1<base::OptionalF>(odd, y).has_value());
  // Here fmap applies odd first and leaves an optional at each element; sequence1 then combines
  // them, and the empty one from 2 empties the result.
  EXPECT_FALSE(base::Traversable1<NR>::sequence1<base::OptionalF>(base::fmap(odd, y)).has_value());
}

// Over functions from strings (a monoid) and Identity: extract reads at "", duplicate re-centres.
TEST(RepReader, ComonadOverThePairIndex) {
  using F = rd::ReaderTF<FnS, I>;
  auto x = rd::readerT<FnS, I>([](const S& s) { return base::Identity<S>{"<" + s + ">"}; });
  EXPECT_EQ(comonad::extract(x), "<>");
  auto d = comonad::duplicate(x);
  // The index is a pair of the string and the inner functor's unit. The outer read at "ab" gives a
  // reader shifted by that prefix, so reading it at "cd" reaches x at "abcd".
  auto at = adjunctions::Representable<F>::index(d, {S("ab"), base::unit});
  EXPECT_EQ(adjunctions::Representable<F>::index(at, {S("cd"), base::unit}), "<abcd>");
  // At "q" the function receives x shifted by "q"; extract reads that at the neutral index, giving
  // <q>, and the mark is added after it.
  auto e = base::Extend<F>::extended([](const rd::ReaderT<FnS, I, S>& w) { return comonad::extract(w) + "!"; }, x);
  EXPECT_EQ(adjunctions::Representable<F>::index(e, {S("q"), base::unit}), "<q>!");
}

}  // namespace
