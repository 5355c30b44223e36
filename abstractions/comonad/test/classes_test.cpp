// The companion interfaces over the base types: environment, store, traced, transformer,
// hoist and composition.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "comonad/env/class.hpp"
#include "comonad/functor/composition.hpp"
#include "comonad/hoist/class.hpp"
#include "comonad/store/class.hpp"
#include "comonad/traced/class.hpp"
#include "comonad/trans/class.hpp"

namespace {

// A store that supplies only pos and peek: an integer line read through a function.
template <class A>
struct LineOf {
  int at;
  // Defined for whatever int it is given, so a position needs no bounds check and moving the focus
  // never touches the data.
  std::function<A(int)> read;
};
struct LineF {
  template <class A>
  using apply = LineOf<A>;
};

}  // namespace

// Leads from a LineOf value back to its tag and element type, since the tests below call functions
// such as comonad::seek with the value alone.
template <class A>
struct base::TagTraits<LineOf<A>> {
  using tag = LineF;
  using elem = A;
};
template <>
struct base::Functor<LineF> : base::FunctorDefaults<LineF> {
  template <class Fn, class A>
  static LineOf<base::Result<Fn&, const A&>> fmap(Fn&& f, const LineOf<A>& x) {
    // Nothing is read here: f runs after r on each later read, and runs again if the same position
    // is read twice. Both are copied into the closure, and mutable allows an f whose call operator
    // is not const.
    return {x.at, [f, r = x.read](int i) mutable { return f(r(i)); }};
  }
};
template <>
struct comonad::Comonad<LineF> : comonad::ComonadDefaults<LineF> {
  template <class A>
  static A extract(const LineOf<A>& x) {
    return x.read(x.at);
  }
  template <class A>
  static LineOf<LineOf<A>> duplicate(const LineOf<A>& x) {
    // Position i of the outer line holds the same function focused at i. Reading the outer line at
    // its own focus therefore gives back x, as the comonad laws demand.
    return {x.at, [r = x.read](int i) { return LineOf<A>{i, r}; }};
  }
};
// With pos and peek given, the other store operations used below, such as seek and experiment, are
// left to the defaults.
template <>
struct comonad::ComonadStore<LineF> : comonad::ComonadStoreDefaults<LineF> {
  using pos_type = int;
  template <class A>
  static int pos(const LineOf<A>& x) {
    return x.at;
  }
  template <class A>
  static A peek(int s, const LineOf<A>& x) {
    return x.read(s);
  }
};
static_assert(comonad::IsComonadStore<LineF>);
static_assert(comonad::IsComonadEnv<base::PairF<int>>);
static_assert(!comonad::IsComonadEnv<base::NonEmptyF>);
static_assert(comonad::IsComonadStore<comonad::IdentityTF<LineF>>);
static_assert(comonad::IsComonadTraced<base::FunctionF<std::string>>);

namespace {

LineOf<int> lineSquares(int at) {
  // The value at i is i * i, so an expected number tells which position was read, up to its sign.
  return {at, [](int i) { return i * i; }};
}

TEST(ComonadEnvBase, PairsAndArgsCarryTheirEnvironment) {
  EXPECT_EQ(comonad::ask(std::make_pair(std::string("e"), 1)), "e");
  EXPECT_EQ(comonad::asks([](const std::string& e) { return e.size(); }, std::make_pair(std::string("env"), 1)), 3u);
  EXPECT_EQ(comonad::ask(comonad::Arg<int, char>{7, 'x'}), 7);
  comonad::IdentityT<base::PairF<int>, char> t{{4, 'c'}};
  EXPECT_EQ(comonad::ask(t), 4);
}

TEST(ComonadStoreDefaults, DerivedFromPosAndPeek) {
  LineOf<int> w = lineSquares(5);
  // The function is applied to the position, not to the value: 5 + 1 = 6, and 6 * 6 = 36.
  EXPECT_EQ(comonad::peeks([](int s) { return s + 1; }, w), 36);
  LineOf<int> moved = comonad::seek(3, w);
  EXPECT_EQ(comonad::pos(moved), 3);
  EXPECT_EQ(comonad::extract(moved), 9);
  // seek returned a new line and left w at 5, so this position is 10; had w moved to 3 it would be
  // 6.
  EXPECT_EQ(comonad::pos(comonad::seeks([](int s) { return s * 2; }, w)), 10);
  // The function proposes positions 4 and 6 in a container of its choice, and the values 16 and 36
  // come back in that container.
  auto around = comonad::experiment([](int s) { return std::vector<int>{s - 1, s + 1}; }, w);
  EXPECT_EQ(around, (std::vector<int>{16, 36}));
}

TEST(ComonadStoreIdentityT, PassesThroughAndLowers) {
  comonad::IdentityT<LineF, int> t{lineSquares(4)};
  EXPECT_EQ(comonad::pos(t), 4);
  EXPECT_EQ(comonad::peek(2, t), 4);
  // seek at IdentityT stays an IdentityT, moved through its own duplicate.
  comonad::IdentityT<LineF, int> moved = comonad::seek(6, t);
  EXPECT_EQ(comonad::extract(moved), 36);
  EXPECT_EQ(comonad::lowerPos(t), 4);
  EXPECT_EQ(comonad::lowerPeek(3, t), 9);
  // Here the container is an optional, and t is still at 4 after the seek above: position 5 gives
  // 25.
  EXPECT_EQ(comonad::experiment([](int s) { return std::optional<int>(s + 1); }, t), std::optional<int>(25));
}

TEST(ComonadTracedBase, FunctionsAreReadAtTheOffset) {
  std::function<std::size_t(std::string)> x = [](std::string m) { return m.size() * 10; };
  EXPECT_EQ(comonad::trace(std::string("abc"), x), 30u);
  // traces f x = x (f (x mempty)): the offset is computed from the focused value 0.
  EXPECT_EQ(comonad::traces([](std::size_t v) { return std::string(v + 2, '.'); }, x), 20u);
  comonad::IdentityT<base::FunctionF<std::string>, std::size_t> t{x};
  // The wrapped function is read directly at "ab": 2 * 10 = 20.
  EXPECT_EQ(comonad::trace(std::string("ab"), t), 20u);
}

TEST(ComonadTransAndHoist, IdentityTUnwrapsAndConvertsOnce) {
  comonad::IdentityT<base::NonEmptyF, int> t{base::NonEmpty<int>(1, {2})};
  EXPECT_EQ(comonad::lower(t), base::NonEmpty<int>(1, {2}));
  int conversions = 0;
  // Generic because the conversion must work for whatever element type it meets. The counter is
  // captured by reference so that copies of the lambda share it.
  auto toTree = [&conversions](const auto& ne) {
    ++conversions;
    using A = base::ElemOf<decltype(ne)>;
    std::vector<base::Tree<A>> kids;
    for (const auto& x : ne.tail()) kids.emplace_back(x);
    return base::Tree<A>(ne.head(), std::move(kids));
  };
  auto h = comonad::cohoist(toTree, t);
  // The conversion is applied to the wrapped structure as a whole, not once per position, so two
  // elements still count as one.
  EXPECT_EQ(conversions, 1);
  // The head becomes the root and the tail elements become its leaf children.
  EXPECT_EQ(h.runIdentityT, base::Tree<int>(1, {base::Tree<int>(2)}));
}

TEST(Composition, ComposeAndDecomposeAreInverse) {
  std::vector<std::optional<int>> x{1, std::nullopt};
  auto c = comonad::compose<base::VectorF, base::OptionalF>(x);
  static_assert(std::is_same_v<decltype(c), base::Compose<base::VectorF, base::OptionalF, int>>);
  // The empty optional has to survive the round trip as an element, so the vector keeps its length
  // of 2.
  EXPECT_EQ(comonad::decompose(c), x);
}

}  // namespace
