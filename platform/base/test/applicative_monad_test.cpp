// Applicative and Monad: laws on small tables, the list and writer instances' orders, and the
// compile-time rejection of an instance that defines neither `ap` nor `liftA2`.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/monad.hpp"

namespace {

using base::Either;
using base::Left;
using base::Right;

// Shared by the law checks and liftM; wrapped in IntFn wherever the function itself has to be an
// element of a container.
const auto plusOne = [](int x) { return x + 1; };
using IntFn = std::function<int(int)>;

// An instance that fills neither of the two mutually defaulted operations.
struct HalfF {
  // HalfF itself holds nothing and is only a tag. Its contexts are plain std::optional values, so
  // it can reuse optional's data while having instance tables separate from those of OptionalF.
  template <class A>
  using apply = std::optional<A>;
};
// One that fills only `ap`: liftA2, apRight and apLeft come from the defaults.
struct ApOnlyF {
  template <class A>
  using apply = std::optional<A>;
};

}  // namespace

namespace base {
// Taking over the whole Functor instance of OptionalF makes HalfF a valid functor, so a failed
// IsApplicative check below can only come from its Applicative table.
template <>
struct Functor<HalfF> : Functor<OptionalF> {};
// Supplies pure alone. The default ap and liftA2 are each written in terms of the other, so with
// neither overridden there is nothing for them to end in.
template <>
struct Applicative<HalfF> : ApplicativeDefaults<HalfF> {
  template <class A>
  static std::optional<A> pure(A x) {
    return x;
  }
};
template <>
struct Functor<ApOnlyF> : Functor<OptionalF> {};
// The same table as for HalfF plus an ap, which is enough to ground the defaults for the other
// operations.
template <>
struct Applicative<ApOnlyF> : ApplicativeDefaults<ApOnlyF> {
  template <class A>
  static std::optional<A> pure(A x) {
    return x;
  }
  // FF is the optional holding the function. The result type is worked out from calling a const
  // function on a const element, matching the dereferences in the body.
  template <class FF, class A>
  static auto ap(const FF& ff, const std::optional<A>& a) -> std::optional<Result<const ElemOf<FF>&, const A&>> {
    // An absent function and an absent argument both give an absent result; the check must come
    // before the two dereferences.
    if (!ff || !a) return std::nullopt;
    return (*ff)(*a);
  }
};
}  // namespace base

namespace {

// The documented compile-time rejection: neither ap nor liftA2.
static_assert(base::IsFunctor<HalfF>);
// The concept has to evaluate to false here. If probing the instance were a hard error instead,
// this line would not compile at all.
static_assert(!base::IsApplicative<HalfF>, "an instance defining neither ap nor liftA2 must be rejected");
static_assert(base::IsApplicative<ApOnlyF>);
static_assert(base::IsApplicative<base::OptionalF> && base::IsApplicative<base::VectorF> &&
              base::IsApplicative<base::EitherF<int>> && base::IsApplicative<base::PairF<std::string>> &&
              base::IsApplicative<base::IdentityF> && base::IsApplicative<base::ConstF<std::string>> &&
              base::IsApplicative<base::FunctionF<int>>);
// pure has to invent a first component, which takes a Monoid's empty value; std::string has one
// and plain int does not.
static_assert(!base::IsApplicative<base::PairF<int>>, "pairs need a Monoid first component");
static_assert(base::IsMonad<base::OptionalF> && base::IsMonad<base::VectorF> && base::IsMonad<base::EitherF<int>> &&
              base::IsMonad<base::PairF<std::string>> && base::IsMonad<base::IdentityF> &&
              base::IsMonad<base::FunctionF<int>>);

TEST(Applicative, IdentityAndHomomorphismLaws) {
  // Both the empty and the filled optional are tried: applying a pure function must equal fmap,
  // giving nothing for the first and 4 for the second.
  for (auto v : {std::optional<int>(), std::optional<int>(3)})
    EXPECT_EQ(base::ap(base::pure<base::OptionalF>(IntFn(plusOne)), v), base::fmap(plusOne, v));
  // Identity law: applying a pure identity function changes neither the empty vector nor {1, 2}.
  for (auto v : {std::vector<int>{}, std::vector<int>{1, 2}})
    EXPECT_EQ(base::ap(base::pure<base::VectorF>(IntFn([](int x) { return x; })), v), v);
  // Homomorphism law: a pure function applied to a pure 4 equals a pure 5.
  EXPECT_EQ(base::ap(base::pure<base::OptionalF>(IntFn(plusOne)), base::pure<base::OptionalF>(4)),
            base::pure<base::OptionalF>(5));
}

TEST(Applicative, ListOrderIsFunctionsOuter) {
  // The two lambdas have different types, so IntFn is needed to keep them in one vector.
  std::vector<IntFn> fs{[](int x) { return x + 10; }, [](int x) { return x * 100; }};
  // Each function runs over the whole argument vector before the next one starts: 1+10, 2+10, then
  // 1*100, 2*100. The other nesting would give 11, 100, 12, 200.
  EXPECT_EQ(base::ap(fs, std::vector<int>{1, 2}), (std::vector<int>{11, 12, 100, 200}));
  // The left element becomes the tens digit, so the expected values show that the left vector
  // varies slowest.
  EXPECT_EQ(base::liftA2([](int a, int b) { return a * 10 + b; }, std::vector<int>{1, 2}, std::vector<int>{3, 4}),
            (std::vector<int>{13, 14, 23, 24}));
  // The left values are dropped but their number still counts: the right vector appears once for
  // each of the two left elements.
  EXPECT_EQ(base::apRight(std::vector<int>{1, 2}, std::vector<char>{'a', 'b'}),
            (std::vector<char>{'a', 'b', 'a', 'b'}));
  // Here each left element is repeated once for each element on the right.
  EXPECT_EQ(base::apLeft(std::vector<int>{1, 2}, std::vector<char>{'a', 'b'}), (std::vector<int>{1, 1, 2, 2}));
}

TEST(Applicative, EitherFirstLeftWins) {
  using E = Either<std::string, int>;
  // Both arguments fail, with different messages, so the result tells which side is looked at
  // first.
  auto r =
      base::liftA2([](int a, int b) { return a + b; }, E(Left(std::string("first"))), E(Left(std::string("second"))));
  EXPECT_EQ(r.left(), "first");
  EXPECT_EQ(base::liftA2([](int a, int b) { return a + b; }, E(Right(1)), E(Right(2))).right(), 3);
}

TEST(Applicative, WriterCombinesLeftFirst) {
  using W = std::pair<std::string, int>;
  // The strings join as "ab" then "cd" and the values give 5 - 2 = 3. Neither operation is
  // commutative, so swapped arguments would show in both components.
  auto r = base::liftA2([](int a, int b) { return a - b; }, W("ab", 5), W("cd", 2));
  EXPECT_EQ(r, (W("abcd", 3)));
  // pure pairs the value with the empty string, the Monoid's neutral element, so it adds nothing
  // when combined.
  EXPECT_EQ(base::pure<base::PairF<std::string>>(7), (W("", 7)));
}

TEST(Applicative, ConstCollects) {
  using C = base::Const<std::string, int>;
  // What can be observed is the joined strings in argument order; the int type is a mere label and
  // no sum comes out.
  auto r = base::liftA2([](int a, int b) { return a + b; }, C{"x"}, C{"y"});
  EXPECT_EQ(r.getConst, "xy");
  EXPECT_EQ(base::pure<base::ConstF<std::string>>(1).getConst, "");
}

TEST(Applicative, ReaderSharesTheArgument) {
  std::function<int(int)> f = [](int r) { return r + 1; };
  std::function<int(int)> g = [](int r) { return r * 2; };
  auto h = base::liftA2([](int a, int b) { return a * b; }, f, g);
  // Both functions receive the same 3: (3 + 1) * (3 * 2) = 24.
  EXPECT_EQ(h(3), 24);
  // A pure reader ignores its argument, so 100 goes in and 5 comes out.
  EXPECT_EQ(base::pure<base::FunctionF<int>>(5)(100), 5);
}

TEST(Applicative, DefaultsFromApOnly) {
  // The instance of std::optional itself gives the reference result, 42, which the default liftA2
  // built on ap must match.
  auto r = base::liftA2([](int a, int b) { return a * b; }, std::optional<int>(6), std::optional<int>(7));
  EXPECT_EQ(base::Applicative<ApOnlyF>::liftA2([](int a, int b) { return a * b; }, std::optional<int>(6),
                                               std::optional<int>(7)),
            r);
  EXPECT_EQ(base::Applicative<ApOnlyF>::apRight(std::optional<int>(1), std::optional<char>('z')),
            std::optional<char>('z'));
  // The kept value is on the left, yet an empty right side still empties the result: discarding a
  // value does not discard its effect.
  EXPECT_EQ(base::Applicative<ApOnlyF>::apLeft(std::optional<int>(1), std::optional<char>()), std::nullopt);
}

TEST(Applicative, LiftA3) {
  auto r = base::liftA3([](int a, int b, int c) { return a * 100 + b * 10 + c; }, std::optional<int>(1),
                        std::optional<int>(2), std::optional<int>(3));
  EXPECT_EQ(r, std::optional<int>(123));
}

// Monad laws on tables of values and Kleisli arrows.
TEST(Monad, LawsOnOptionalAndVector) {
  // k triples odd numbers and fails on even ones; h subtracts 5 from numbers above 5 and fails
  // otherwise. Together they cover success and failure at each step.
  auto k = [](int x) { return x % 2 ? std::optional<int>(x * 3) : std::nullopt; };
  auto h = [](int x) { return x > 5 ? std::optional<int>(x - 5) : std::nullopt; };
  for (int a : {1, 2, 3}) EXPECT_EQ(base::bind(base::return_<base::OptionalF>(a), k), k(a));  // left identity
  // The three cases are an empty start, 3 (k gives 9, h gives 4) and 4, where k fails and h is not
  // reached.
  for (auto m : {std::optional<int>(), std::optional<int>(3), std::optional<int>(4)}) {
    EXPECT_EQ(base::bind(m, [](int x) { return std::optional<int>(x); }), m);  // right identity
    // Associativity: binding k and then h equals binding the single step that does both.
    EXPECT_EQ(base::bind(base::bind(m, k), h), base::bind(m, [&](int x) { return base::bind(k(x), h); }));
  }
  // kv(x) yields x copies of x, so results of different lengths must be joined in input order: 1,
  // then 2 2, then 3 3 3.
  auto kv = [](int x) { return std::vector<int>(static_cast<std::size_t>(x), x); };
  EXPECT_EQ(base::bind(std::vector<int>{1, 2, 3}, kv), (std::vector<int>{1, 2, 2, 3, 3, 3}));
  EXPECT_EQ(base::bind(std::vector<int>{}, kv), std::vector<int>{});
}

TEST(Monad, ThenJoinKleisli) {
  EXPECT_EQ(base::then(std::optional<int>(1), std::optional<char>('a')), std::optional<char>('a'));
  EXPECT_EQ(base::then(std::optional<int>(), std::optional<char>('a')), std::nullopt);
  // The second vector is repeated once for each element of the first, although the first one's
  // values are dropped.
  EXPECT_EQ(base::then(std::vector<int>{1, 2}, std::vector<char>{'a'}), (std::vector<char>{'a', 'a'}));
  // The inner empty vector contributes nothing and leaves no gap.
  EXPECT_EQ(base::join(std::vector<std::vector<int>>{{1}, {}, {2, 3}}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(base::join(std::optional<std::optional<int>>(std::optional<int>(2))), std::optional<int>(2));
  auto half = [](int x) { return x % 2 == 0 ? std::optional<int>(x / 2) : std::nullopt; };
  // Composes two fallible halvings: 8 becomes 4, then 2, whereas 6 becomes 3 and the second
  // halving fails because 3 is odd.
  auto quarter = base::kleisliCompose(half, half);
  EXPECT_EQ(quarter(8), std::optional<int>(2));
  EXPECT_EQ(quarter(6), std::nullopt);
  EXPECT_EQ(base::liftM(plusOne, std::optional<int>(1)), std::optional<int>(2));
  // The same operation as bind with the function given first.
  EXPECT_EQ(base::bindFlipped(half, std::optional<int>(4)), std::optional<int>(2));
}

TEST(Monad, EitherShortCircuits) {
  using E = Either<std::string, int>;
  // Counts the runs of k, since the returned Left alone would not show whether k had been called.
  int calls = 0;
  auto k = [&](int x) {
    ++calls;
    return E(Right(x + 1));
  };
  EXPECT_EQ(base::bind(E(Left(std::string("stop"))), k).left(), "stop");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(base::bind(E(Right(1)), k).right(), 2);
}

TEST(Monad, WriterAndReader) {
  using W = std::pair<std::string, int>;
  // The log of the first step precedes that of the second, giving "ab", and the value is 1 + 1.
  auto r = base::bind(W("a", 1), [](int x) { return W("b", x + 1); });
  EXPECT_EQ(r, (W("ab", 2)));
  std::function<int(int)> ask = [](int e) { return e; };
  // Both the first reader and the one returned by the continuation see the same environment, so 3
  // gives 3 * 10 + 3 = 33.
  auto rd = base::bind(ask, [](int a) { return std::function<int(int)>([a](int e) { return a * 10 + e; }); });
  EXPECT_EQ(rd(3), 33);
}

TEST(Applicative, NonEmptyAndTree) {
  // The constructor takes the head and then the rest, so this is the sequence 1, 2.
  base::NonEmpty<int> xs(1, {2});
  EXPECT_EQ(base::liftA2([](int a, int b) { return a * 10 + b; }, xs, base::NonEmpty<int>(3, {4})),
            base::NonEmpty<int>(13, {14, 23, 24}));
  EXPECT_EQ(base::pure<base::NonEmptyF>(5), base::NonEmpty<int>(5));
  using T = base::Tree<int>;
  // liftA2 f (Node a as) tb@(Node b bs) = Node (f a b) (map (fmap (f a)) bs ++ map (\x -> liftA2 f x tb) as)
  auto r = base::liftA2([](int a, int b) { return a + b; }, T(1, {T(2)}), T(10, {T(20)}));
  // The root is 1 + 10. Its first child comes from applying 1 to the right tree's child, 1 + 20;
  // the second from lifting the left child 2 over the whole right tree, giving 12 over 22.
  EXPECT_EQ(r, T(11, {T(21), T(12, {T(22)})}));
  EXPECT_EQ(base::pure<base::TreeF>(3), T(3));
}

TEST(Monad, NonEmptyAndTree) {
  base::NonEmpty<int> xs(1, {2, 3});
  // The head of the first result becomes the head of the whole; its remaining elements and the
  // later results follow in order.
  EXPECT_EQ(base::bind(xs, [](int x) { return base::NonEmpty<int>(x, {-x}); }),
            base::NonEmpty<int>(1, {-1, 2, -2, 3, -3}));
  using T = base::Tree<int>;
  // Node x ts >>= k = let Node y us = k x in Node y (us ++ map (>>= k) ts)
  auto r = base::bind(T(1, {T(2)}), [](int x) { return T(x, {T(x * 100)}); });
  // For x = 1 the function gives 1 with child 100. The original child 2 is then bound in the same
  // way and placed after that child, as 2 over 200.
  EXPECT_EQ(r, T(1, {T(100), T(2, {T(200)})}));
  for (int a : {1, 2}) {  // left identity
    auto k = [](int x) { return T(x, {T(x + 1)}); };
    EXPECT_EQ(base::bind(base::pure<base::TreeF>(a), k), k(a));
  }
  EXPECT_EQ(base::bind(r, [](int x) { return T(x); }), r);  // right identity
}

}  // namespace
