// Cokleisli arrows: the result-side interfaces never look at the input; the arrow operations
// run through the comonad.
#include "comonad/cokleisli.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/monad.hpp"

namespace {

using base::NonEmpty;
using W = base::NonEmptyF;
// An arrow from A to B here is a function from a whole NonEmpty<A> to one B, so it can use the
// elements after the focus too.
template <class A, class B>
using Ck = comonad::Cokleisli<W, A, B>;

int total(const NonEmpty<int>& s) { return std::accumulate(s.begin(), s.end(), 0); }

TEST(CokleisliResultSide, PureAndReplaceIgnoreTheInput) {
  // An input whose elements throw when read shows the input is never looked at.
  Ck<int, int> boom{[](const NonEmpty<int>&) -> int { throw std::runtime_error("examined"); }};
  NonEmpty<int> w(1, {2});
  EXPECT_EQ((base::pure<comonad::CokleisliF<W, int>>(std::string("k")).runCokleisli(w)), "k");
  EXPECT_EQ(base::replaceWith('c', boom).runCokleisli(w), 'c');
  // fmap needs the result of boom, so running it lets the exception out. This also proves that
  // boom does throw, and so that the replaceWith check never ran it.
  EXPECT_THROW(base::fmap([](int x) { return x + 1; }, boom).runCokleisli(w), std::runtime_error);
}

TEST(CokleisliResultSide, ApplicativeAndMonadRunOnTheSameInput) {
  Ck<int, int> head{[](const NonEmpty<int>& s) { return s.head(); }};
  Ck<int, int> sum{total};
  NonEmpty<int> w(2, {3, 4});
  // Both arrows read the same w: head gives 2 and sum gives 9, hence 2 * 100 + 9 = 209.
  EXPECT_EQ(base::liftA2([](int a, int b) { return a * 100 + b; }, head, sum).runCokleisli(w), 209);
  EXPECT_EQ(base::apRight(head, sum).runCokleisli(w), 9);
  EXPECT_EQ(base::apLeft(head, sum).runCokleisli(w), 2);
  auto chosen =
      base::bind(head, [](int h) { return Ck<int, int>{[h](const NonEmpty<int>& s) { return h * int(s.size()); }}; });
  EXPECT_EQ(chosen.runCokleisli(w), 6);
}

TEST(CokleisliArrows, IdentityArrAndComposition) {
  NonEmpty<int> w(1, {2, 3});
  EXPECT_EQ((comonad::id<W, int>().runCokleisli(w)), 1);
  EXPECT_EQ((comonad::arr<W, int>([](int x) { return x * 7; }).runCokleisli(w)), 7);
  // p . q: p sees the suffix sums that q produced at every position.
  Ck<int, int> q{total};
  // Returning its whole input makes p show what q left at each position, where an arrow reading
  // just the head would show 6 alone.
  Ck<int, NonEmpty<int>> p{[](const NonEmpty<int>& s) { return s; }};
  EXPECT_EQ(comonad::compose(p, q).runCokleisli(w), NonEmpty<int>(6, {5, 3}));
}

TEST(CokleisliArrows, FirstSplitAndFanout) {
  using P = std::pair<int, char>;
  NonEmpty<P> w(P(1, 'a'), {P(2, 'b'), P(3, 'c')});
  // The type of the component carried along cannot be deduced from the arrow, so it is named here.
  auto f = comonad::first<char>(Ck<int, int>{total});
  // The arrow runs over the first components of all positions, 1 + 2 + 3 = 6, while the other
  // component is taken from the focus alone.
  EXPECT_EQ(f.runCokleisli(w), P(6, 'a'));
  auto s = comonad::second<int>(
      Ck<char, std::string>{[](const NonEmpty<char>& cs) { return std::string(cs.begin(), cs.end()); }});
  EXPECT_EQ(s.runCokleisli(w), std::make_pair(1, std::string("abc")));
  auto fo = comonad::fanout(Ck<int, int>{total}, comonad::id<W, int>());
  EXPECT_EQ(fo.runCokleisli(NonEmpty<int>(4, {5})), std::make_pair(9, 4));
}

TEST(CokleisliArrows, AppUsesTheArrowAtTheFocus) {
  using P = std::pair<Ck<int, int>, int>;
  Ck<int, int> sum{total};
  Ck<int, int> neg{[](const NonEmpty<int>& s) { return -s.head(); }};
  NonEmpty<P> w(P(sum, 1), {P(neg, 2), P(neg, 3)});
  // The arrow at the focus is sum, and it is run over the second components of all the pairs: 1 +
  // 2 + 3 = 6. The two neg arrows are not used.
  EXPECT_EQ((comonad::app<W, int, int>().runCokleisli(w)), 6);
}

TEST(CokleisliArrows, ChoiceFollowsTheFocusedCase) {
  using E = base::Either<int, std::string>;
  Ck<int, int> sum{total};
  Ck<std::string, int> len{[](const NonEmpty<std::string>& s) { return int(s.head().size()); }};
  NonEmpty<E> atLeft(E(base::Left(5)), {E(base::Right(std::string("xy"))), E(base::Left(1))});
  NonEmpty<E> atRight(E(base::Right(std::string("abc"))), {E(base::Left(9))});
  // left p at a focused Left b: p over the input with every element replaced by b.
  auto l = comonad::left<std::string>(sum).runCokleisli(atLeft);
  // The focus is Left 5 and there are three positions, so total sees [5, 5, 5] and gives 15. The
  // Left 1 in the last position does not count as 1.
  EXPECT_EQ(l, (base::Either<int, std::string>(base::Left(15))));
  // A focus on the other side passes through unchanged, and sum is not run.
  EXPECT_EQ(comonad::left<std::string>(sum).runCokleisli(atRight),
            (base::Either<int, std::string>(base::Right(std::string("abc")))));
  EXPECT_EQ(comonad::fanin(sum, len).runCokleisli(atLeft), 15);
  EXPECT_EQ(comonad::fanin(sum, len).runCokleisli(atRight), 3);
  auto r = comonad::right<int>(len).runCokleisli(atRight);
  EXPECT_EQ(r, (base::Either<int, int>(base::Right(3))));
}

TEST(CokleisliArrows, LoopFeedsTheOutputBack) {
  // b is the fed-back d, and d is a + 1: loop gives a + 1 without the knot being demanded early.
  using IdW = base::IdentityF;
  using D = base::Lazy<int>;
  using In = std::pair<int, D>;
  using Out = std::pair<D, D>;
  comonad::Cokleisli<IdW, In, Out> p{[](const base::Identity<In>& w) {
    const In& x = w.runIdentity;
    // The fed-back value is wrapped in a new Lazy rather than forced, because it is not known
    // until p has returned. The second component depends on a alone, which gives the knot its end.
    return Out(D([d = x.second] { return d.force(); }), D::ready(x.first + 1));
  }};
  auto looped = comonad::loop(p);
  // With a = 41 the fed-back value is 42, and forcing the output forwards to it.
  EXPECT_EQ(looped.runCokleisli(base::Identity<int>{41}).force(), 42);
}

}  // namespace
