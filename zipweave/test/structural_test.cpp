// Aligning and zipping of identities, tagged values, functions and compositions.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zipweave/zipweave.hpp"

namespace {

using TI = base::These<int, char>;

// With exactly one position on each side, aligning can only give these, and zipping never loses an
// element.
TEST(OnePosition, IdentityAndTagged) {
  EXPECT_EQ(zipweave::align(base::Identity<int>{1}, base::Identity<char>{'a'}).runIdentity, TI::these(1, 'a'));
  EXPECT_EQ((zipweave::zip(base::Identity<int>{1}, base::Identity<char>{'a'}).runIdentity), std::make_pair(1, 'a'));
  using S = struct Phantom;
  // The tag type is declared but never defined, so Tagged may use it only as a label and must not
  // need it to be complete.
  const base::Tagged<S, int> t{2};
  EXPECT_EQ(zipweave::align(t, base::Tagged<S, char>{'b'}).unTagged, TI::these(2, 'b'));
  EXPECT_EQ((zipweave::irepeat<base::TaggedF<S>>([](base::Unit) { return 9; }).unTagged), 9);
  const auto [a, b] = zipweave::unzip(base::Tagged<S, std::pair<int, char>>{{3, 'c'}});
  EXPECT_EQ(a.unTagged, 3);
  EXPECT_EQ(b.unTagged, 'c');
}

TEST(Functions, BothResultsAtEveryArgument) {
  const std::function<int(int)> twice = [](int v) { return 2 * v; };
  const std::function<char(int)> letter = [](int v) { return static_cast<char>('a' + v); };
  // Both functions receive the same argument: 1 gives 2 from twice and 'b' from letter.
  EXPECT_EQ(zipweave::align(twice, letter)(1), TI::these(2, 'b'));
  // At argument 2, twice gives the count 4 and letter gives 'c', hence four letters.
  EXPECT_EQ(zipweave::zipWith([](int n, char c) { return std::string(n, c); }, twice, letter)(2), "cccc");
  EXPECT_EQ(zipweave::repeat<base::FunctionF<int>>(5)(100), 5);
}

TEST(Compose, OuterThenInnerPositions) {
  using F = base::ComposeF<base::VectorF, base::OptionalF>;
  using CI = base::Compose<base::VectorF, base::OptionalF, int>;
  using CC = base::Compose<base::VectorF, base::OptionalF, char>;
  const CI x{{1, std::nullopt, 3}};
  const CC y{{'a', 'b'}};
  using O = std::optional<TI>;
  // The outer vectors are aligned first, then the optionals at each shared position. Position 1
  // holds nullopt and 'b', so only That('b') remains; position 2 exists in x alone and becomes
  // This(3).
  EXPECT_EQ(zipweave::align(x, y).getCompose, (std::vector<O>{TI::these(1, 'a'), TI::That('b'), TI::This(3)}));
  // The outer zip cuts to two positions. At position 1 the inner zip finds nothing on the left and
  // gives nullopt, but the position itself stays.
  EXPECT_EQ(zipweave::zip(x, y).getCompose,
            (std::vector<std::optional<std::pair<int, char>>>{std::make_pair(1, 'a'), std::nullopt}));
  // Repeating a composition takes both layers: the outer one has to repeat without end and the
  // inner one has to hold a value.
  static_assert(zipweave::IsRepeat<base::ComposeF<base::LazyListF, base::OptionalF>>);
  static_assert(!zipweave::IsRepeat<F>);  // vectors are finite
}

TEST(Compose, NilAndUnzip) {
  using F = base::ComposeF<base::VectorF, base::OptionalF>;
  const auto empty = zipweave::nil<F, int>();
  EXPECT_TRUE(empty.getCompose.empty());
  // The empty outer vector contributes no positions, so 'a' comes through as That.
  EXPECT_EQ(zipweave::align(empty, base::Compose<base::VectorF, base::OptionalF, char>{{'a'}}).getCompose,
            (std::vector<std::optional<TI>>{TI::That('a')}));

  // The outer list is lazy: its step runs after unzipWith returns, h still called once per element.
  using L = base::LazyList<std::optional<int>>;
  int calls = 0;
  // The lambda is called at once, so split and the source list are gone before either result is
  // read. The results must keep what they need themselves; only calls is still referred to, and it
  // lives in the test body.
  const auto [firsts, seconds] = [&calls] {
    auto split = [&calls](int v) {
      ++calls;
      return std::make_pair(v, v * 10);
    };
    return zipweave::unzipWith(split,
                               base::Compose<base::LazyListF, base::OptionalF, int>{L::of({1, std::nullopt, 2})});
  }();
  // The missing middle element stays nullopt without a call to split, so two calls cover three
  // positions. Reading firsts afterwards must reuse the same pairs and add no calls.
  EXPECT_EQ(seconds.getCompose.toVector(), (std::vector<std::optional<int>>{10, std::nullopt, 20}));
  EXPECT_EQ(firsts.getCompose.toVector(), (std::vector<std::optional<int>>{1, std::nullopt, 2}));
  EXPECT_EQ(calls, 2);
}

}  // namespace

namespace {

TEST(Proxy, NothingIsExaminedOrCalled) {
  int calls = 0;
  const auto count = [&calls](const auto&) { return ++calls; };
  // A Proxy holds no elements, so there is nothing to pass to the function, and the result differs
  // from the inputs only in its type.
  EXPECT_EQ(zipweave::alignWith(count, base::Proxy<int>{}, base::Proxy<char>{}), base::Proxy<int>{});
  const auto [a, b] = zipweave::unalign(base::Proxy<TI>{});
  EXPECT_EQ(a, base::Proxy<int>{});
  EXPECT_EQ(b, base::Proxy<char>{});
  EXPECT_EQ(calls, 0);
}

TEST(Product, EachComponentByItsOwnInstance) {
  using P = base::functor::ProductF<base::OptionalF, base::VectorF>;
  using PI = base::functor::Product<base::OptionalF, base::VectorF, int>;
  using PC = base::functor::Product<base::OptionalF, base::VectorF, char>;
  const PI x{1, {2, 3}};
  const PC y{std::nullopt, {'a'}};
  // The optionals are aligned with each other and the vectors with each other. 1 against nullopt
  // gives This(1), and {2, 3} against {'a'} gives these(2, 'a') and This(3).
  const auto a = zipweave::align(x, y);
  EXPECT_EQ(a.first, std::optional<TI>(TI::This(1)));
  EXPECT_EQ(a.second, (std::vector<TI>{TI::these(2, 'a'), TI::This(3)}));
  // Zipping loses what has no partner, so unzipping does not restore x and y: the 1 is dropped
  // because y has no first value, and the 3 because y's vector is shorter.
  const auto [l, r] = zipweave::unzip(zipweave::zip(x, y));
  EXPECT_EQ(l, (PI{std::nullopt, {2}}));
  EXPECT_EQ(r, (PC{std::nullopt, {'a'}}));
  EXPECT_TRUE((zipweave::nil<P, int>().second.empty()));
  EXPECT_EQ(base::show(PI{1, {2}}), "Pair (Just 1) [2]");
  static_assert(!zipweave::IsUnalign<P>);  // vectors have no unalign
}

TEST(Indexed, OnePositionAndNone) {
  // Gives 'B' when both sides are present and 'S' for a single one, whichever it is. The index is
  // a Unit, since these containers have at most one position.
  const auto unitTag = [](base::Unit, const TI& t) { return t.isThese() ? 'B' : 'S'; };
  EXPECT_EQ(zipweave::ialignWith(unitTag, std::optional<int>(1), std::optional<char>()), std::optional<char>('S'));
  EXPECT_EQ(zipweave::ialignWith(unitTag, std::optional<int>(), std::optional<char>()), std::nullopt);
  EXPECT_EQ(zipweave::izipWith([](base::Unit, int a, char c) { return a + c; }, std::optional<int>(1),
                               std::optional<char>('a')),
            std::optional<int>(1 + 'a'));
  EXPECT_EQ(zipweave::irepeat<base::OptionalF>([](base::Unit) { return 4; }), std::optional<int>(4));
  EXPECT_EQ(zipweave::ialignWith(unitTag, base::Identity<int>{1}, base::Identity<char>{'a'}).runIdentity, 'B');
  EXPECT_EQ(zipweave::irepeat<base::IdentityF>([](base::Unit) { return 5; }).runIdentity, 5);
  int calls = 0;
  // The variadic tail lets one function serve both ialignWith, which passes one value after the
  // index, and izipWith, which passes two.
  const auto never = [&calls](const base::Void&, const auto&...) { return ++calls; };
  zipweave::ialignWith(never, base::Proxy<int>{}, base::Proxy<char>{});
  zipweave::izipWith(never, base::Proxy<int>{}, base::Proxy<char>{});
  zipweave::irepeat<base::ProxyF>([&calls](const base::Void&) { return ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(Indexed, FunctionsIndexByTheirArgument) {
  const std::function<int(int)> twice = [](int v) { return 2 * v; };
  const std::function<char(int)> letter = [](int v) { return static_cast<char>('a' + v); };
  // The index of a function's result is the argument it is called with: f(3) pairs 3 with these(6,
  // 'd').
  const auto f = zipweave::ialignWith([](int v, const TI& t) { return std::make_pair(v, t); }, twice, letter);
  EXPECT_EQ(f(3), std::make_pair(3, TI::these(6, 'd')));
  EXPECT_EQ(zipweave::izipWith([](int v, int a, char c) { return v + a + c; }, twice, letter)(1), 1 + 2 + 'b');
  EXPECT_EQ(zipweave::irepeat<base::FunctionF<int>>([](int v) { return v * v; })(7), 49);
}

TEST(Indexed, ProductsAndCompositionsCombineTheComponentIndices) {
  using PF = base::functor::ProductF<base::OptionalF, base::IdentityF>;
  using PI = base::functor::Product<base::OptionalF, base::IdentityF, int>;
  using PC = base::functor::Product<base::OptionalF, base::IdentityF, char>;
  using E = base::Either<base::Unit, base::Unit>;
  // The index tells the component apart: Left for the first, Right for the second. Recording
  // isLeft makes a mix-up visible.
  const auto side = [](const E& k, const TI& t) { return std::make_pair(k.isLeft(), t); };
  // In the first component only the right side has a value, giving That('a') with true; the second
  // has both, giving these(1, 'b') with false.
  const auto p = zipweave::ialignWith(side, PI{std::nullopt, {1}}, PC{'a', {'b'}});
  EXPECT_EQ(p.first, std::make_optional(std::make_pair(true, TI::That('a'))));
  EXPECT_EQ(p.second.runIdentity, std::make_pair(false, TI::these(1, 'b')));
  // Picks a in the first component and c in the second, so 5 and 'b' show that each got its own
  // index. Both branches convert to int.
  const auto z =
      zipweave::izipWith([](const E& k, int a, char c) { return k.isLeft() ? a : c; }, PI{5, {1}}, PC{'a', {'b'}});
  EXPECT_EQ(z.first, std::optional<int>(5));
  EXPECT_EQ(z.second.runIdentity, 'b');
  EXPECT_EQ(zipweave::irepeat<PF>([](const E& k) { return k.isLeft() ? 1 : 2; }).second.runIdentity, 2);

  // Compose (Maybe (Maybe)): the index is the pair of units.
  using CF = base::ComposeF<base::OptionalF, base::OptionalF>;
  using CI = base::Compose<base::OptionalF, base::OptionalF, int>;
  using CC = base::Compose<base::OptionalF, base::OptionalF, char>;
  using K = std::pair<base::Unit, base::Unit>;
  const auto keep = [](const K&, const TI& t) { return t; };
  using OO = std::optional<std::optional<TI>>;
  // The inner value on the right is empty, so the 1 has no partner and becomes This(1).
  EXPECT_EQ(zipweave::ialignWith(keep, CI{std::optional<int>(1)}, CC{std::optional<char>()}).getCompose,
            OO(std::optional<TI>(TI::This(1))));
  // Here the whole outer layer is missing on the left, so the right inner value is carried over
  // and its 'b' becomes That('b').
  EXPECT_EQ(zipweave::ialignWith(keep, CI{std::nullopt}, CC{std::optional<char>('b')}).getCompose,
            OO(std::optional<TI>(TI::That('b'))));
  EXPECT_EQ(zipweave::irepeat<CF>([](const K&) { return 3; }).getCompose,
            std::optional<std::optional<int>>(std::optional<int>(3)));
  // A composition of vectors: the index is (outer position, inner position).
  using VV = base::Compose<base::VectorF, base::VectorF, int>;
  using VK = std::pair<std::size_t, std::size_t>;
  // Both layers are cut to the shorter side: row 0 pairs {1, 2} with {4}, and row 1 pairs {3} with
  // {5, 6}. Each row keeps one element, and the inner index starts again at 0 in every row.
  const auto at = zipweave::izipWith([](const VK& k, int, int) { return k; }, VV{{{1, 2}, {3}}}, VV{{{4}, {5, 6}}});
  EXPECT_EQ(at.getCompose, (std::vector<std::vector<VK>>{{{0, 0}}, {{1, 0}}}));
}

}  // namespace
