/*
 * Exercises free terms over optional, where a term is either a leaf holding a value or a layer
 * holding at most one further term. Terms are built with pure and wrap, changed with fmap, bind
 * and liftA2, then read back through layer and pureValue. Because the layer is an optional, an
 * empty one ends a term without any leaf. Two tests use very long chains to show that freeing
 * terms and applying stacked binds do not use up the stack.
 */
#include "base/free.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/exception.hpp"

namespace {

using Term = base::Free<base::OptionalF, int>;

TEST(Free, LeavesLayersAndMapping) {
  Term leaf = Term::pure(3);
  Term two = Term::wrap(std::optional<Term>(Term::wrap(std::optional<Term>(leaf))));
  EXPECT_FALSE(two.isPure());
  EXPECT_EQ(two.layer()->layer()->pureValue(), 3);
  auto shown = base::fmap([](int x) { return std::to_string(x); }, two);
  EXPECT_EQ(shown.layer()->layer()->pureValue(), "3");
  Term stop = Term::wrap(std::optional<Term>());
  EXPECT_FALSE(base::fmap([](int x) { return x; }, stop).layer().has_value());
  // Each accessor is valid for one kind of term only, so callers check isPure first; the wrong one
  // throws ErrorCall.
  EXPECT_THROW(leaf.layer(), base::ErrorCall);
  EXPECT_THROW(stop.pureValue(), base::ErrorCall);
}

TEST(Free, LongTermsAreFreedInALoop) {
  Term t = Term::pure(0);
  for (int i = 0; i < 200000; ++i) t = Term::wrap(std::optional<Term>(t));
  const Term* at = &t;
  int depth = 0;
  while (!at->isPure()) {
    at = &*at->layer();
    ++depth;
  }
  EXPECT_EQ(depth, 200000);
}

// Bind grafts onto every leaf; an empty layer stays empty and never calls the continuation.
TEST(Free, BindGraftsOntoLeaves) {
  using M = base::FreeF<base::OptionalF>;
  static_assert(base::IsMonadFree<M>);
  int calls = 0;
  auto next = [&calls](int x) {
    ++calls;
    return base::MonadFree<M>::wrap(std::optional<Term>(Term::pure(x + 1)));
  };
  // Every bind replaces the leaf by a layer around leaf + 1, so the leaf 1 ends up as 3 under two
  // layers.
  Term two = base::Monad<M>::bind(base::Monad<M>::bind(Term::pure(1), next), next);
  EXPECT_EQ(two.layer()->layer()->pureValue(), 3);
  auto shown = base::Monad<M>::bind(
      two, [](int x) { return base::Free<base::OptionalF, std::string>::pure(std::to_string(x)); });
  EXPECT_EQ(shown.layer()->layer()->pureValue(), "3");
  calls = 0;
  Term stop = base::Monad<M>::bind(Term::wrap(std::optional<Term>()), next);
  EXPECT_FALSE(stop.layer().has_value());
  EXPECT_EQ(calls, 0);
  // The layers of the first term are kept and the leaves combine in argument order: 3 * 10 + 4 is
  // 34.
  auto sum = base::Applicative<M>::liftA2([](int a, int b) { return a * 10 + b; }, two, Term::pure(4));
  EXPECT_EQ(sum.layer()->layer()->pureValue(), 34);
}

// 10^5 binds piled on an unread layer are applied in a loop when it is read.
TEST(Free, PiledBindsAreReadInALoop) {
  using M = base::FreeF<base::OptionalF>;
  Term t = Term::wrap(std::optional<Term>(Term::pure(0)));
  for (int i = 0; i < 100000; ++i) t = base::Monad<M>::bind(t, [](int x) { return Term::pure(x + 1); });
  EXPECT_EQ(t.layer()->pureValue(), 100000);
}

}  // namespace
