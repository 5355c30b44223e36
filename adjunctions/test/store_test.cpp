#include "adjunctions/comonad/representable/store.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include "family_testing/stack.hpp"

#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/identity.hpp"

namespace {

namespace st = adjunctions::comonad::representable::store;
using Cx = base::ComplexF;
using Str = base::FunctionF<std::string>;
using I = base::IdentityF;
using Store = adjunctions::StoreT<Cx, I, int>;

static_assert(comonad::IsComonad<adjunctions::StoreTF<Cx, I>>);
static_assert(comonad::IsComonadStore<adjunctions::StoreTF<Cx, I>>);
static_assert(base::IsExtend<adjunctions::StoreTF<Cx, I>>);
static_assert(base::IsBind<I>);
static_assert(comonad::IsComonadApply<adjunctions::StoreTF<Str, I>>);
static_assert(base::IsApplicative<adjunctions::StoreTF<Str, I>>);
static_assert(base::IsApply<adjunctions::StoreTF<Str, I>>);
// bool indices form no monoid: no Applicative over Complex.
static_assert(!base::IsApplicative<adjunctions::StoreTF<Cx, I>>);

Store complexStore(bool at) {
  return adjunctions::store<Cx>([](bool k) { return k ? 20 : 10; }, at);
}

TEST(StoreT, MovingAndPeeking) {
  Store s = complexStore(false);
  EXPECT_EQ(comonad::extract(s), 10);
  EXPECT_EQ(comonad::pos(comonad::seek(true, s)), true);
  EXPECT_EQ(comonad::extract(comonad::seek(true, s)), comonad::peek(true, s));
  EXPECT_EQ(comonad::pos(comonad::seeks([](bool k) { return !k; }, s)), true);
  EXPECT_EQ(comonad::peek(true, s), 20);
  EXPECT_EQ(comonad::pos(s), false);  // peek leaves the index alone
  EXPECT_EQ(comonad::peeks([](bool k) { return !k; }, s), comonad::peek(true, s));
  EXPECT_EQ(comonad::experiment(
                [](bool k) {
                  return std::vector<bool>{true, k, true};
                },
                s),
            (std::vector<int>{20, 10, 20}));
  EXPECT_EQ(comonad::experiment([](bool) { return std::vector<bool>{}; }, s), std::vector<int>{});
}

TEST(StoreT, SeekDemandsNothing) {
  Store broken(base::Lazy<base::Identity<base::Complex<int>>>(
                   []() -> base::Identity<base::Complex<int>> { throw std::runtime_error("contents"); }),
               base::Lazy<bool>([]() -> bool { throw std::runtime_error("index"); }));
  Store moved = comonad::seek(true, broken);
  EXPECT_EQ(comonad::pos(moved), true);
  EXPECT_THROW(comonad::extract(moved), std::runtime_error);
}

TEST(StoreT, DuplicateAndExtend) {
  Store s = complexStore(true);
  auto d = comonad::duplicate(s);
  Store inner = comonad::extract(d);
  EXPECT_EQ(comonad::pos(inner), true);
  EXPECT_EQ(comonad::peek(false, inner), 10);
  EXPECT_EQ(comonad::pos(comonad::peek(false, d)), false);  // moving the outer index moves the focus
  auto f = [](const Store& x) { return comonad::extract(x) + (comonad::pos(x) ? 1 : 2); };
  auto e = comonad::extend(f, s);
  EXPECT_EQ(comonad::extract(e), f(s));
  EXPECT_EQ(comonad::peek(false, e), 12);
  auto ed = base::Extend<adjunctions::StoreTF<Cx, I>>::extended(f, s);
  EXPECT_EQ(comonad::peek(false, ed), 12);
}

TEST(StoreT, RunStoreAndLower) {
  auto [get, at] = adjunctions::runStore(complexStore(true));
  EXPECT_EQ(get(false), 10);
  EXPECT_EQ(get(true), 20);
  EXPECT_TRUE(at);
  EXPECT_EQ(comonad::lower(complexStore(true)), base::Identity<int>{20});
  // cohoist replaces the contents and keeps the index.
  auto h = comonad::cohoist([](const base::Identity<base::Complex<int>>& c) { return c; }, complexStore(true));
  EXPECT_EQ(comonad::pos(h), true);
  auto fns = adjunctions::storeT<Cx>(
      base::Identity<std::function<std::string(bool)>>{[](bool k) { return k ? "t" : "f"; }}, false);
  EXPECT_EQ(comonad::extract(fns), "f");
  auto [wf, i] = adjunctions::runStoreT(fns);
  EXPECT_EQ(wf.runIdentity(true), "t");
  EXPECT_FALSE(i);
}

TEST(StoreT, PartialStoreSharesOneContainer) {
  int calls = 0;
  auto at = adjunctions::store<Cx>([&](bool k) {
    ++calls;
    return k ? 1 : 0;
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(comonad::extract(at(true)) + comonad::extract(at(false)) + comonad::extract(at(true)), 2);
  EXPECT_EQ(calls, 2);  // one tabulation for every store
}

// Functions from strings as the container: the index type is a monoid, so the store is an
// applicative and the indices combine, the first store's on the left.
TEST(StoreT, ApplicativeCombinesIndices) {
  using G = adjunctions::StoreTF<Str, I>;
  auto p = base::Applicative<G>::pure(7);
  EXPECT_EQ(comonad::pos(p), "");
  EXPECT_EQ(comonad::peek(std::string("any"), p), 7);
  auto fs = adjunctions::store<Str>(
      [](const std::string& k) {
        return std::function<std::string(std::string)>([k](std::string x) { return k + x; });
      },
      std::string("[1]"));
  auto xs = adjunctions::store<Str>([](const std::string& k) { return "<" + k + ">"; }, std::string("[2]"));
  auto r = base::Applicative<G>::ap(fs, xs);
  EXPECT_EQ(comonad::pos(r), "[1][2]");
  EXPECT_EQ(comonad::peek(std::string("k"), r), "k<k>");
  auto w = comonad::apW(fs, xs);
  EXPECT_EQ(comonad::pos(w), "[1][2]");
  auto a = base::Apply<G>::apF(fs, xs);
  EXPECT_EQ(comonad::extract(a), "[1][2]<[1][2]>");
}

// Over an environment comonad the store passes ask and trace through to the inner comonad.
TEST(StoreT, InnerEnvironment) {
  using W = base::PairF<int>;
  adjunctions::StoreT<Cx, W, int> s(std::pair<int, base::Complex<int>>(5, {1, 2}), true);
  EXPECT_EQ(comonad::ask(s), 5);
  EXPECT_EQ(comonad::extract(s), 2);
  auto e = comonad::extend([](const adjunctions::StoreT<Cx, W, int>& x) { return comonad::extract(x) * 10; }, s);
  EXPECT_EQ(comonad::peek(false, e), 10);
  EXPECT_EQ(comonad::lower(s), std::make_pair(5, 2));
}

}  // namespace

namespace {

// Over a cofree inner comonad the store unwraps to stores of the branches, at the same index.
TEST(StoreT, UnwrapsCofreeBranches) {
  using W = base::CofreeF<base::OptionalF>;
  using C = base::Complex<int>;
  base::Cofree<base::OptionalF, C> leaf(C{3, 4}, std::optional<base::Cofree<base::OptionalF, C>>());
  base::Cofree<base::OptionalF, C> root(C{1, 2}, std::optional<base::Cofree<base::OptionalF, C>>(leaf));
  adjunctions::StoreT<Cx, W, int> s(root, true);
  auto branches = base::ComonadCofree<adjunctions::StoreTF<Cx, W>>::unwrap(s);
  ASSERT_TRUE(branches.has_value());
  EXPECT_EQ(comonad::pos(*branches), true);
  EXPECT_EQ(comonad::peek(false, *branches), 3);
}

TEST(StoreT, ExtractAfterManyExtendsFailsClearlyInsteadOfOverflowing) {
  // Each extend's function extracts from the store before it: the recursion is the functions'
  // own, one level per extend. Too deep for the stack it is refused with an error, on the
  // runtime's 256 KiB thread stack as on the main one; shallow enough it gives the value.
  auto extendedTimes = [](int n) {
    Store s = complexStore(true);
    for (int i = 0; i < n; ++i) s = comonad::extend([](const Store& w) { return comonad::extract(w) + 1; }, s);
    return s;
  };
  for (std::size_t stack : {std::size_t{256} << 10, std::size_t{8} << 20}) {
    SCOPED_TRACE(stack);
    family_testing::onStackOf(stack, [&extendedTimes] {
      const Store deep = extendedTimes(1'000'000);
      try {
        comonad::extract(deep);
        ADD_FAILURE() << "no error";
      } catch (const base::ErrorCall& e) {
        EXPECT_STREQ(e.what(), "Lazy.force: demands nested too deep for this thread's stack");
      }
      EXPECT_EQ(comonad::extract(extendedTimes(200)), 220);
    });
  }
}

}  // namespace
