// The Comonad and ComonadApply interfaces, their instances for the base types and the
// derived operations.
#include "comonad/class.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "base/exception.hpp"

namespace {

using base::Identity;
using base::NonEmpty;
using base::Tree;
using comonad::Comonad;

// An instance with only extract and duplicate gets extend, and the reverse; one with neither is
// not a comonad.
template <class A>
struct Box {
  A value;
};
// The three tags share one Box, so their instances differ while the data stays the same. A Box
// does not say which tag is meant, so the tests call Comonad<BoxDupF> or Comonad<BoxExtF> by name
// instead of the free functions.
struct BoxDupF {
  template <class A>
  using apply = Box<A>;
};
struct BoxExtF {
  template <class A>
  using apply = Box<A>;
};
struct BoxNoneF {
  template <class A>
  using apply = Box<A>;
};

}  // namespace

namespace base {
// Tag is passed on to FunctorDefaults so that the specialisations below inherit defaults for their
// own tag while sharing this fmap.
template <class Tag>
struct BoxFunctor : FunctorDefaults<Tag> {
  template <class Fn, class A>
  static Box<Result<Fn&, const A&>> fmap(Fn&& f, const Box<A>& b) {
    return {f(b.value)};
  }
};
template <>
struct Functor<BoxDupF> : BoxFunctor<BoxDupF> {};
template <>
struct Functor<BoxExtF> : BoxFunctor<BoxExtF> {};
template <>
struct Functor<BoxNoneF> : BoxFunctor<BoxNoneF> {};
}  // namespace base

namespace comonad {
// Leaves out extend, so a call to Comonad<BoxDupF>::extend has to be answered by the inherited
// defaults.
template <>
struct Comonad<BoxDupF> : ComonadDefaults<BoxDupF> {
  template <class A>
  static A extract(const Box<A>& b) {
    return b.value;
  }
  template <class A>
  static Box<Box<A>> duplicate(const Box<A>& b) {
    return {b};
  }
};
template <>
struct Comonad<BoxExtF> : ComonadDefaults<BoxExtF> {
  template <class A>
  static A extract(const Box<A>& b) {
    return b.value;
  }
  template <class Fn, class A>
  static Box<base::Result<Fn&, const Box<A>&>> extend(Fn&& f, const Box<A>& b) {
    // f receives the whole Box, not its value, and whatever it returns becomes the new value. That
    // is what lets duplicate be derived: an f that returns its Box yields a Box of a Box.
    return {f(b)};
  }
};
// Has extract but neither half of the pair. The specialisation itself still compiles; the gap
// shows up as IsComonad being false.
template <>
struct Comonad<BoxNoneF> : ComonadDefaults<BoxNoneF> {
  template <class A>
  static A extract(const Box<A>& b) {
    return b.value;
  }
};
}  // namespace comonad

// These checks run at compile time, so a wrong answer from a trait stops the build before a test
// can run.
static_assert(comonad::IsComonad<BoxDupF>);
static_assert(comonad::IsComonad<BoxExtF>);
static_assert(!comonad::IsComonad<BoxNoneF>);
static_assert(comonad::IsComonad<base::NonEmptyF>);
static_assert(comonad::IsComonad<base::TreeF>);
static_assert(comonad::IsComonad<base::IdentityF>);
static_assert(comonad::IsComonad<base::PairF<int>>);
// A function is extracted by calling it at the empty offset, so its argument type must be a
// monoid; std::string has "" and concatenation.
static_assert(comonad::IsComonad<base::FunctionF<std::string>>);
static_assert(!comonad::IsComonad<base::FunctionF<int>>);  // int is no monoid
static_assert(!comonad::IsComonad<base::VectorF>);         // lists can be empty
static_assert(comonad::IsComonadApply<base::NonEmptyF>);
static_assert(comonad::IsComonadApply<base::PairF<std::string>>);
static_assert(!comonad::IsComonadApply<base::PairF<int>>);  // int is no semigroup
static_assert(comonad::IsComonadApply<comonad::IdentityTF<base::NonEmptyF>>);

namespace {

TEST(ComonadDefaults, EachOfTheMutualPairFillsTheOther) {
  Box<int> b{4};
  // The lambda gets the Box holding 4 and returns 40, so the result is a Box of 40.
  auto viaDup = Comonad<BoxDupF>::extend([](const Box<int>& x) { return x.value * 10; }, b);
  EXPECT_EQ(viaDup.value, 40);
  auto viaExt = Comonad<BoxExtF>::duplicate(b);
  EXPECT_EQ(viaExt.value.value, 4);
}

TEST(NonEmptyComonad, DuplicateGivesTheSuffixesLongestFirst) {
  NonEmpty<int> w(1, {2, 3});
  auto d = comonad::duplicate(w);
  // For [1, 2, 3] the positions hold [1, 2, 3], [2, 3] and [3]. No empty suffix is added at the
  // end, since a NonEmpty could not hold one.
  EXPECT_EQ(d, NonEmpty<NonEmpty<int>>(w, {NonEmpty<int>(2, {3}), NonEmpty<int>(3)}));
  EXPECT_EQ(comonad::duplicate(NonEmpty<int>(7)), NonEmpty<NonEmpty<int>>(NonEmpty<int>(7)));
  auto lengths = comonad::extend([](const NonEmpty<int>& s) { return s.size(); }, w);
  EXPECT_EQ(lengths, NonEmpty<std::size_t>(3, {2, 1}));
}

TEST(NonEmptyComonad, ApWIsEveryFunctionWithEveryArgument) {
  using Fn = std::function<std::string(const std::string&)>;
  NonEmpty<Fn> fs([](const std::string& x) { return "f" + x; }, {[](const std::string& x) { return "g" + x; }});
  NonEmpty<std::string> xs("x", {"y"});
  // The functions form the outer loop and the arguments the inner one: f meets x and y before g
  // does. Swapping the loops would give fx, gx, fy, gy.
  EXPECT_EQ(comonad::apW(fs, xs), NonEmpty<std::string>("fx", {"fy", "gx", "gy"}));
  NonEmpty<char> ab('a', {'b'});
  NonEmpty<char> xyz('x', {'y', 'z'});
  // Dropping one side's values does not drop its length: both results have 2 * 3 = 6 elements.
  // Keeping the right repeats the whole of xyz twice; keeping the left repeats each letter of ab
  // three times.
  EXPECT_EQ(comonad::apWRight(ab, xyz), NonEmpty<char>('x', {'y', 'z', 'x', 'y', 'z'}));
  EXPECT_EQ(comonad::apWLeft(ab, xyz), NonEmpty<char>('a', {'a', 'a', 'b', 'b', 'b'}));
}

TEST(TreeComonad, EveryNodeSeesItsOwnSubtree) {
  Tree<int> t(1, {Tree<int>(2, {Tree<int>(4)}), Tree<int>(3)});
  auto sizes = comonad::extend([](const Tree<int>& s) { return s.size(); }, t);
  // The root counts all 4 nodes, the node labelled 2 counts itself and its child, and the two
  // leaves count 1. The shape of the tree is unchanged.
  EXPECT_EQ(sizes, Tree<std::size_t>(4, {Tree<std::size_t>(2, {Tree<std::size_t>(1)}), Tree<std::size_t>(1)}));
  auto d = comonad::duplicate(Tree<int>(9));
  EXPECT_EQ(d, Tree<Tree<int>>(Tree<int>(9)));
  EXPECT_EQ(comonad::duplicate(t).subForest[0].rootLabel, t.subForest[0]);
}

// With 200000 levels, one stack frame per level could exhaust the stack, so this fails by crashing
// rather than by a wrong value.
TEST(TreeComonad, DeepChainIsExtendedWithoutRecursion) {
  Tree<int> t(0);
  for (int i = 1; i < 200000; ++i) {
    std::vector<Tree<int>> children;
    // Moving the chain built so far keeps each step cheap. An initializer list would copy it,
    // because its elements are const, and make the building quadratic.
    children.push_back(std::move(t));
    t = Tree<int>(i, std::move(children));
  }
  // The function reads just the root label, so the work per node stays constant. The last label
  // set by the loop is 199999, hence 200000.
  auto labels = comonad::extend([](const Tree<int>& s) { return s.rootLabel + 1; }, t);
  EXPECT_EQ(labels.rootLabel, 200000);
}

TEST(PairComonad, EnvironmentIsCarriedAlong) {
  std::pair<std::string, int> w{"e", 5};
  EXPECT_EQ(comonad::extract(w), 5);
  EXPECT_EQ(comonad::duplicate(w), std::make_pair(std::string("e"), w));
  auto e = comonad::extend([](const std::pair<std::string, int>& p) { return p.first.size() + p.second; }, w);
  // The environment "e" has length 1, and 1 + 5 = 6. Adding a size to an int gives std::size_t,
  // which is the type the result pair must have.
  EXPECT_EQ(e, std::make_pair(std::string("e"), std::size_t{6}));
}

TEST(PairComonadApply, FirstComponentsCombineLeftFirst) {
  using V = std::vector<int>;
  std::pair<V, std::function<int(int)>> f{{1}, [](int x) { return x * 2; }};
  std::pair<V, int> x{{2}, 21};
  EXPECT_EQ(comonad::apW(f, x), std::make_pair(V{1, 2}, 42));
  std::pair<V, char> a{{1}, 'a'};
  std::pair<V, char> b{{2}, 'b'};
  EXPECT_EQ(comonad::apWRight(a, b), std::make_pair(V{1, 2}, 'b'));
  // The discarded side still contributes its first component: {1} and {2} are joined although 'b'
  // is dropped.
  EXPECT_EQ(comonad::apWLeft(a, b), std::make_pair(V{1, 2}, 'a'));
}

TEST(PairComonadApply, LiftW2AndFlippedApplication) {
  using S = base::Sum<int>;
  auto r = comonad::liftW2([](int a, int b) { return a + b; }, std::pair<S, int>{S{1}, 2}, std::pair<S, int>{S{3}, 4});
  EXPECT_EQ(r.first.getSum, 4);
  EXPECT_EQ(r.second, 6);
  std::pair<std::string, int> v{"m", 3};
  std::pair<std::string, std::function<int(int)>> fs{"n", [](int x) { return x + 1; }};
  // The value comes first here, and the first components follow argument order, giving "mn" and
  // not "nm". The function is still applied to the value: 3 + 1 = 4.
  EXPECT_EQ(comonad::apWFlipped(v, fs), std::make_pair(std::string("mn"), 4));
  auto r3 =
      comonad::liftW3([](int a, int b, int c) { return a * 100 + b * 10 + c; }, std::pair<std::string, int>{"a", 1},
                      std::pair<std::string, int>{"b", 2}, std::pair<std::string, int>{"c", 3});
  EXPECT_EQ(r3, std::make_pair(std::string("abc"), 123));
}

TEST(ArgAndTaggedComonads, ValueIsFocusedTagKept) {
  comonad::Arg<int, char> a{1, 'x'};
  auto d = comonad::duplicate(a);
  EXPECT_EQ(d.tag, 1);
  EXPECT_EQ(d.value, a);
  EXPECT_EQ(comonad::extract(a), 'x');
  // T is declared in place and never defined, which works because the tag is used purely as a
  // type.
  comonad::Tagged<struct T, int> t{3};
  EXPECT_EQ(comonad::extend([](const comonad::Tagged<struct T, int>& x) { return x.unTagged * 2; }, t).unTagged, 6);
  EXPECT_EQ(comonad::duplicate(t).unTagged, t);
}

TEST(FunctionComonad, OffsetsCombineEarlierFirst) {
  using L = std::vector<int>;
  std::function<L(L)> w = [](L m) { return m; };
  EXPECT_EQ(comonad::extract(w), L{});
  // The outer call supplies the earlier offset and the inner call the later one, so w is finally
  // read at {1} followed by {2}. A vector shows the order, which a sum would hide.
  EXPECT_EQ(comonad::duplicate(w)({1})({2}), (L{1, 2}));
  auto e = comonad::extend([](const std::function<L(L)>& g) { return g({9}).size(); }, w);
  // At {1, 2} the function g is w shifted by that offset, so g({9}) reads w at {1, 2, 9}, which
  // has size 3.
  EXPECT_EQ(e({1, 2}), 3u);
  std::function<std::function<int(int)>(L)> fs = [](L m) { return [n = m.size()](int x) { return x + int(n); }; };
  std::function<int(L)> xs = [](L m) { return int(m.size()) * 10; };
  // Both functions are read at the same offset {1, 2}: fs yields "add 2", xs yields 20, together
  // 22.
  EXPECT_EQ(comonad::apW(fs, xs)(L{1, 2}), 22);
  EXPECT_EQ(comonad::apWRight(fs, xs)(L{1}), 10);
}

TEST(IdentityComonads, WrapAndPassThrough) {
  Identity<int> i{5};
  EXPECT_EQ(comonad::duplicate(i).runIdentity, i);
  EXPECT_EQ(comonad::apW(Identity<std::function<int(int)>>{[](int x) { return -x; }}, i).runIdentity, -5);
  using IT = comonad::IdentityT<base::NonEmptyF, int>;
  IT t{NonEmpty<int>(1, {2, 3})};
  EXPECT_EQ(comonad::extract(t), 1);
  auto sums =
      comonad::extend([](const IT& x) { return std::accumulate(x.runIdentityT.begin(), x.runIdentityT.end(), 0); }, t);
  // The wrapper adds no positions of its own: the suffix sums are 1 + 2 + 3, 2 + 3 and 3, as for
  // the bare NonEmpty.
  EXPECT_EQ(sums.runIdentityT, NonEmpty<int>(6, {5, 3}));
  EXPECT_EQ(comonad::duplicate(t).runIdentityT.tail()[0].runIdentityT, NonEmpty<int>(2, {3}));
  IT ab{NonEmpty<int>(1, {2})};
  IT xyz{NonEmpty<int>(7, {8, 9})};
  EXPECT_EQ(comonad::apWRight(ab, xyz).runIdentityT, NonEmpty<int>(7, {8, 9, 7, 8, 9}));
}

TEST(SumComonad, EachCaseUsesItsOwnSide) {
  using S = comonad::Sum<base::IdentityF, base::NonEmptyF, int>;
  S r = comonad::InR<base::IdentityF, base::NonEmptyF, int>{NonEmpty<int>(4, {5})};
  EXPECT_EQ(comonad::extract(r), 4);
  S l = comonad::InL<base::IdentityF, base::NonEmptyF, int>{Identity<int>{8}};
  auto e = comonad::extend([](const S& s) { return comonad::extract(s) + 1; }, l);
  // ASSERT ends the test here if the wrong side is held; std::get<0> on the next line would throw
  // in that case.
  ASSERT_EQ(e.value.index(), 0u);
  EXPECT_EQ(std::get<0>(e.value).value.runIdentity, 9);
  auto er = comonad::extend([](const S& s) { return comonad::extract(s) * 2; }, r);
  // The function sees a Sum at both positions of the right side and doubles the head of each
  // suffix: 4 gives 8, 5 gives 10.
  EXPECT_EQ(std::get<1>(er.value).value, NonEmpty<int>(8, {10}));
}

// extract . duplicate = id, fmap extract . duplicate = id, extend extract = id, per instance.
template <class WA>
void expectLaws(const WA& w) {
  // The sides are compared with ==, so WA needs an equality; a std::function, which has none
  // between two functions, cannot be passed in.
  EXPECT_EQ(comonad::extract(comonad::duplicate(w)), w);
  EXPECT_EQ(base::fmap([](const WA& x) { return comonad::extract(x); }, comonad::duplicate(w)), w);
  EXPECT_EQ(comonad::extend([](const WA& x) { return comonad::extract(x); }, w), w);
}
TEST(ComonadLaws, HoldForEveryInstance) {
  expectLaws(NonEmpty<int>(1, {2, 3, 4}));
  expectLaws(Tree<int>(1, {Tree<int>(2, {Tree<int>(3)}), Tree<int>(4)}));
  expectLaws(std::pair<char, int>('e', 1));
  expectLaws(comonad::Arg<int, int>{1, 2});
  expectLaws(Identity<int>{3});
  expectLaws(comonad::IdentityT<base::NonEmptyF, int>{NonEmpty<int>(1, {2})});
  // WA is deduced from the argument, so the InR is converted to Sum before the call; otherwise the
  // laws would be tried on InR itself.
  expectLaws(comonad::Sum<base::IdentityF, base::NonEmptyF, int>(
      comonad::InR<base::IdentityF, base::NonEmptyF, int>{NonEmpty<int>(1, {2})}));
}

TEST(DerivedOperations, LiftWAndCokleisliComposition) {
  NonEmpty<int> w(1, {2, 3});
  EXPECT_EQ(comonad::liftW([](int x) { return x * 3; }, w), NonEmpty<int>(3, {6, 9}));
  auto total = [](const NonEmpty<int>& s) { return std::accumulate(s.begin(), s.end(), 0); };
  auto count = [](const NonEmpty<int>& s) { return int(s.size()); };
  EXPECT_EQ(comonad::cobind(w, total), NonEmpty<int>(6, {5, 3}));
  EXPECT_EQ(comonad::cobindFlipped(total, w), comonad::cobind(w, total));
  // count runs first at every position, then total reads the counts: 3 + 2 + 1.
  EXPECT_EQ(comonad::cokleisliCompose(count, total)(w), 6);
  EXPECT_EQ(comonad::cokleisliComposeFlipped(total, count)(w), 6);
  // total first, then the head of the suffix sums.
  EXPECT_EQ(comonad::cokleisliCompose(total, count)(w), 3);
}

TEST(Wfix, PendingArgumentIsDemandedOnlyWhenUsed) {
  using W = base::PairF<int>;
  using Fn = comonad::WfixFn<W, int>;
  std::atomic<int> calls{0};
  Fn ignore = [&calls](const base::Lazy<std::pair<int, int>>&) {
    ++calls;
    return 7;
  };
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((comonad::wfix<W, int>(std::pair<int, Fn>(1, ignore))), 7);
  EXPECT_EQ(calls, 1);
}

TEST(Wfix, NonEmptyPositionsSeeTheResultsAfterThem) {
  // Each position counts the positions after it through the pending results. The results are
  // themselves Lazy: a strict result would demand its own position's value.
  using W = base::NonEmptyF;
  using R = base::Lazy<int>;
  using Fn = comonad::WfixFn<W, R>;
  Fn step = [](const base::Lazy<NonEmpty<R>>& rest) {
    // Forcing rest is put off until this result is itself forced. rest is captured by value
    // because the closure outlives the call to step.
    return R([rest] {
      const NonEmpty<R>& r = rest.force();
      return r.size() == 1 ? 0 : r[1].force() + 1;
    });
  };
  // Forcing the head pulls the chain along: the last position has a suffix of size 1 and gives 0,
  // and those before it give 1, 2 and 3.
  EXPECT_EQ((comonad::wfix<W, R>(NonEmpty<Fn>(step, {step, step, step}))).force(), 3);
}

TEST(FixedPoints, FunctionComonadTiesTheKnotThroughShiftedOffsets) {
  using L = std::string;
  // cfix f at m is f (m' -> cfix f (m <> m')): three steps further on, stop.
  int depth = 0;
  // The counter ends the recursion, not the offset: calls one to three each add 1 and the fourth
  // returns 0, so the sum is 3. depth must start at 0 and belongs to this single evaluation.
  auto f = [&depth](const std::function<int(L)>& self) { return ++depth > 3 ? 0 : 1 + self("a"); };
  EXPECT_EQ((comonad::cfix<base::FunctionF<L>, int>(f)("")), 3);
  // kfix w at m is w m (m' -> kfix w (m <> m')): offsets grow until one is long enough.
  using Step = std::function<std::size_t(const std::function<std::size_t(L)>&)>;
  std::function<Step(L)> w = [](L m) -> Step {
    // The offset grows from "" to "a" to "aa", where the size reaches 2 and gives 2 * 10 = 20. m
    // is copied into the step, which outlives the call that made it.
    return [m](const std::function<std::size_t(L)>& self) { return m.size() >= 2 ? m.size() * 10 : self("a"); };
  };
  EXPECT_EQ((comonad::kfix<base::FunctionF<L>, std::size_t>(w)("")), 20u);
}

TEST(Cfix, StrictStructureHasNoValue) {
  auto f = [](const std::pair<int, int>& p) { return p.second; };
  // The int in p.second is the very result being computed, and a plain pair cannot postpone it.
  // The cycle is reported by an exception instead of endless recursion.
  EXPECT_THROW((comonad::cfix<base::PairF<int>, int>(f)), base::NonTermination);
}

}  // namespace
