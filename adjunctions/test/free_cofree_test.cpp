#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "adjunctions/functor/adjunction.hpp"

namespace {

namespace adj = adjunctions::functor::adjunction;
namespace rep = adjunctions::functor::rep;
using E = std::string;
using P = base::PairF<E>;
using R = base::FunctionF<E>;
using F = base::FreeF<P>;
using U = base::CofreeF<R>;
using Term = base::Free<P, char>;

static_assert(adjunctions::IsAdjunction<F, U>);

// The layers of a term, outermost first, and its leaf.
std::pair<std::string, char> spellTerm(const Term& t0) {
  std::string envs;
  Term t = t0;
  while (!t.isPure()) {
    envs += t.layer().first + ";";
    Term next = t.layer().second;
    t = next;
  }
  return {envs, t.pureValue()};
}

TEST(FreeCofree, UnitLabelsEachNodeWithItsPath) {
  auto tree = adj::unit<F, U>('x');
  EXPECT_EQ(spellTerm(tree.extract()), std::make_pair(std::string(""), 'x'));
  auto node = rep::index(tree, base::Seq<E>{"e1", "e2"});
  EXPECT_EQ(spellTerm(node), std::make_pair(std::string("e1;e2;"), 'x'));
}

TEST(FreeCofree, CounitWalksTheLayers) {
  auto c = rep::tabulate<U>([](const base::Seq<E>& p) {
    std::string s;
    for (const E& e : p) s += e + "/";
    return s;
  });
  using T = base::Free<P, base::Cofree<R, std::string>>;
  EXPECT_EQ((adj::counit<F, U>(T::pure(c))), "");
  T two = T::wrap(std::pair<E, T>("e1", T::wrap(std::pair<E, T>("e2", T::pure(c)))));
  EXPECT_EQ((adj::counit<F, U>(two)), "e1/e2/");
  // The unit tree read back through counit gives the term's own path: the counit of the term
  // whose leaf is the unit tree of x, with layers e1 e2, is the term e1;e2; around x.
  using TT = base::Free<P, base::Cofree<R, Term>>;
  auto u = adj::unit<F, U>('x');
  TT walk = TT::wrap(std::pair<E, TT>("a", TT::wrap(std::pair<E, TT>("b", TT::pure(u)))));
  EXPECT_EQ(spellTerm(adj::counit<F, U>(walk)), std::make_pair(std::string("a;b;"), 'x'));
}

// A term 10^5 layers deep is walked in a loop.
TEST(FreeCofree, DeepTermsDoNotRecurse) {
  auto c = rep::tabulate<U>([](const base::Seq<E>& p) { return p.size(); });
  using T = base::Free<P, base::Cofree<R, std::size_t>>;
  T t = T::pure(c);
  for (int i = 0; i < 100000; ++i) t = T::wrap(std::pair<E, T>("e", t));
  EXPECT_EQ((adj::counit<F, U>(t)), 100000u);
}

}  // namespace
