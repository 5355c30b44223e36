/*
 * Checks the class instances of Fix, Mu and Nu: showing, reading, ordering, hashing, deep
 * evaluation and reflection. Values come from fromVector, or from unfolding a step function whose
 * layers are computed on demand. Steps that count their calls let the tests assert how much of a
 * value was evaluated, not just what it equals. Where sharing matters, the tests compare addresses
 * or deferred cells, because equal contents would not prove it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "support.hpp"

namespace {

using fktest::cons;
using fktest::fromVector;
using fktest::IntList;
using fktest::ListF;
using fktest::ListTag;
using fktest::nil;
using foldknot::Fix;
using foldknot::Mu;
using foldknot::Nu;

using Nat = Fix<base::OptionalF>;  // Fix Nothing, Fix (Just (Fix Nothing)), ...
// Each seed k > 0 becomes a Just layer around k - 1, and 0 becomes Nothing, so nat(2) passes
// through seeds 2, 1, 0. n must not be negative, since counting down would then move away from 0.
Nat nat(int n) {
  return foldknot::unfoldFix([](const int& k) { return k == 0 ? std::optional<int>() : std::optional<int>(k - 1); }, n);
}

TEST(FixShow, PrecedenceAndNesting) {
  struct Case {
    int prec;
    IntList value;
    const char* text;
  };
  // Parentheses appear from precedence 11 on. The argument of Fix is shown at 11, which is why a
  // nested Cons is wrapped even when the outer precedence is 0.
  const Case cases[] = {
      {0, fromVector({}), "Fix Nil"},
      {10, fromVector({}), "Fix Nil"},
      {11, fromVector({}), "(Fix Nil)"},
      {0, fromVector({1, -2}), "Fix (Cons 1 (Fix (Cons (-2) (Fix Nil))))"},
      {11, fromVector({3}), "(Fix (Cons 3 (Fix Nil)))"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::showPrec(c.prec, c.value), c.text) << c.text;
  EXPECT_EQ(base::show(nat(2)), "Fix (Just (Fix (Just (Fix Nothing))))");
  EXPECT_EQ(base::show(std::vector<IntList>{fromVector({}), fromVector({})}), "[Fix Nil,Fix Nil]");
  // A layer printer that writes its word whatever the precedence.
  Fix<fktest::WrapTag> wrapped{
      fktest::WrapF<Fix<fktest::WrapTag>>{Fix<fktest::WrapTag>{fktest::WrapF<Fix<fktest::WrapTag>>{}}}};
  EXPECT_EQ(base::show(wrapped), "Fix Wrap (Fix Stop)");
  // Layers whose printer hands the children to the list printer.
  Fix<base::VectorF> rose{std::vector<Fix<base::VectorF>>{Fix<base::VectorF>{std::vector<Fix<base::VectorF>>{}}}};
  EXPECT_EQ(base::show(rose), "Fix [Fix []]");
}

TEST(MuNuShow, NamesTheConversion) {
  IntList v = fromVector({1});
  EXPECT_EQ(base::show(foldknot::fixToMu(v)), "unfoldMu unFix (Fix (Cons 1 (Fix Nil)))");
  EXPECT_EQ(base::show(foldknot::fixToNu(v)), "unfoldNu unFix (Fix (Cons 1 (Fix Nil)))");
  EXPECT_EQ(base::showPrec(11, foldknot::fixToMu(v)), "(unfoldMu unFix (Fix (Cons 1 (Fix Nil))))");
}

TEST(FixRead, InvertsShowAtEveryPrecedence) {
  for (const IntList& v : {fromVector({}), fromVector({4, -5, 6})}) {
    // 10 and 11 lie on either side of the parenthesis threshold; text must be read at the
    // precedence it was shown at.
    for (int d : {0, 10, 11}) {
      std::string text = base::showPrec(d, v);
      base::ReadInput in(text);
      auto back = base::readPrec<IntList>(in, d);
      ASSERT_TRUE(back) << text;
      EXPECT_EQ(*back, v);
    }
  }
  EXPECT_EQ(base::read<Nat>(" ( (Fix (Just (Fix Nothing))) ) "), nat(1));
  EXPECT_EQ(base::read<std::vector<IntList>>("[Fix Nil, Fix (Cons 2 (Fix Nil))]"),
            (std::vector<IntList>{fromVector({}), fromVector({2})}));
}

TEST(FixRead, RejectsBadText) {
  {
    base::ReadInput in("Fix Nil");
    EXPECT_FALSE(base::readPrec<IntList>(in, 11));  // a bare constructor application above 10
  }
  {
    base::ReadInput in("(Fix Nil)");
    EXPECT_TRUE(base::readPrec<IntList>(in, 11));
  }
  // Fix reads its argument at 11, so an unwrapped Cons fails. "Fix (Cons 1 Nil)" lacks the Fix
  // around its tail, and the last text is one closing parenthesis short.
  for (const char* bad : {"", "Fix", "Nil", "Fix Cons 1 (Fix Nil)", "Fix (Cons 1 Nil)", "Fix (Cons 1 (Fix Nil)"})
    EXPECT_FALSE(base::readMaybe<IntList>(bad)) << bad;
  // Nesting deeper than the reader allows is a clean failure, not a crash.
  std::string deep;
  // Every round opens two parentheses and the second loop closes them, so the text is well formed
  // and nests 10,000 deep; depth alone is the reason it is refused.
  for (int i = 0; i < 5000; ++i) deep += "Fix (Just (";
  deep += "Fix Nothing";
  for (int i = 0; i < 5000; ++i) deep += "))";
  EXPECT_FALSE(base::readMaybe<Nat>(deep));
}

TEST(MuNuRead, RoundTrip) {
  IntList v = fromVector({7, 8});
  Mu<ListTag> m = foldknot::fixToMu(v);
  EXPECT_EQ(base::read<Mu<ListTag>>(base::show(m)), m);
  Nu<ListTag> n = foldknot::fixToNu(v);
  EXPECT_EQ(base::read<Nu<ListTag>>(base::show(n)), n);
  // The leading word is checked: text shown from a Nu starts with "unfoldNu" and is no Mu. The
  // next text fails because "unFix" is absent.
  EXPECT_FALSE(base::readMaybe<Mu<ListTag>>(base::show(n)));
  EXPECT_FALSE(base::readMaybe<Mu<ListTag>>("unfoldMu (Fix Nil)"));
}

TEST(FixOrd, ComparesLayerByLayer) {
  struct Case {
    std::vector<int> a, b;
    base::Ordering expected;
  };
  // The first differing layer decides: {1, 3} beats {1, 2, 9} on 3 against 2 although it is
  // shorter. When one list is a prefix of the other, Nil sorts before Cons.
  const Case cases[] = {
      {{}, {}, base::EQ},
      {{1, 2}, {1, 2}, base::EQ},
      {{}, {0}, base::LT},
      {{1, 3}, {1, 2, 9}, base::GT},
      {{1, 2}, {1, 2, 0}, base::LT},
  };
  for (const auto& c : cases) {
    IntList a = fromVector(c.a), b = fromVector(c.b);
    EXPECT_EQ(foldknot::compare(a, b), c.expected);
    EXPECT_EQ(a == b, c.expected == base::EQ);
    EXPECT_EQ(a < b, c.expected == base::LT);
    EXPECT_EQ(a >= b, c.expected != base::LT);
    // Converting to Mu or Nu must not change the order.
    EXPECT_EQ(foldknot::compare(foldknot::fixToMu(a), foldknot::fixToMu(b)), c.expected);
    EXPECT_EQ(foldknot::compare(foldknot::fixToNu(a), foldknot::fixToNu(b)), c.expected);
  }
  // max returns its second argument and min its first for equal values.
  IntList x = fromVector({1}), y = fromVector({1});
  EXPECT_TRUE(foldknot::max(x, y).deferredLayer().sameCell(y.deferredLayer()));
  EXPECT_TRUE(foldknot::min(x, y).deferredLayer().sameCell(x.deferredLayer()));
  EXPECT_EQ(foldknot::max(fromVector({2}), fromVector({1})), fromVector({2}));
}

/// The naturals from a start, with a step that counts its calls.
struct From {
  // Held by shared pointer so that copies of the step add to the same count, which the test can
  // read through its own object.
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  int stopAt = -1;  // the value after which the list ends, or -1 for never
  int skip = -1;    // a value left out
  ListF<int> operator()(const int& n) const {
    ++*calls;
    // The end check looks at the seed itself, so stopAt = 2 yields 0, 1, 2 and then Nil at seed 3.
    if (stopAt >= 0 && n > stopAt) return nil<int>();
    // Steps over the skipped value: with skip = 40, 39 is followed by 41. A start equal to skip is
    // still emitted.
    int next = n + 1 == skip ? n + 2 : n + 1;
    return cons(n, next);
  }
};

TEST(NuEq, EndlessValuesDifferingAtSomeDepthAreUnequal) {
  // Both sequences agree on 0 to 39, then a gives 40 and b gives 41. That is the 41st layer, hence
  // the bound on calls and the LT below. Neither ends, so a comparison that forced everything
  // first would not return.
  From a, b{.skip = 40};
  Nu<ListTag> x = foldknot::unfoldNu(a, 0);
  Nu<ListTag> y = foldknot::unfoldNu(b, 0);
  EXPECT_FALSE(x == y);
  EXPECT_LE(*a.calls, 41);  // the comparison stopped at the difference
  EXPECT_EQ(foldknot::compare(x, y), base::LT);
  // Different seed types and steps, equal finite unfoldings.
  Nu<ListTag> finite = foldknot::unfoldNu(From{.stopAt = 2}, 0);
  // The value is the string length minus one, so lengths 1, 2 and 3 give 0, 1 and 2, and length 4
  // ends the list.
  Nu<ListTag> other = foldknot::unfoldNu(
      [](const std::string& s) { return s.size() > 3 ? nil<std::string>() : cons(int(s.size()) - 1, s + "x"); },
      std::string("x"));
  EXPECT_TRUE(finite == other);
}

TEST(FixHash, HashesAsItsLayer) {
  IntList v = fromVector({1, 2});
  for (std::uint64_t salt : {0ULL, 1ULL, 0xdeadbeefULL}) {
    // Fix adds nothing of its own to the hash: hashing the bare layer with the same salt, and its
    // children as Fix values, gives the same number.
    std::uint64_t layerHash = foldknot::Hashable1<ListTag>::liftHashWithSalt(
        [](std::uint64_t s, const IntList& c) { return base::hashWithSalt(s, c); }, salt, v.unFix());
    EXPECT_EQ(base::hashWithSalt(salt, v), layerHash);
  }
  EXPECT_EQ(base::hash(fromVector({1, 2})), base::hash(v));
  EXPECT_NE(base::hash(fromVector({2, 1})), base::hash(v));
  EXPECT_NE(base::hash(nat(3)), base::hash(nat(4)));
}

TEST(FixNFData, ForcesEveryLayer) {
  From step{.stopAt = 50};
  IntList v = foldknot::unfoldFix(step, 0);
  EXPECT_EQ(*step.calls, 0);
  base::rnf(v);
  // Seeds 0 to 50 give 51 Cons layers and seed 51 gives the closing Nil, 52 calls in all.
  EXPECT_EQ(*step.calls, 52);
  // A failing layer raises during deep evaluation.
  auto boom = [](const int& n) -> ListF<int> {
    // Building the value runs no step, so the error at seed 3 surfaces inside rnf. Without it the
    // list would have no end and rnf would not finish.
    if (n == 3) base::error("boom");
    return cons(n, n + 1);
  };
  EXPECT_THROW(base::rnf(foldknot::unfoldFix(boom, 0)), base::ErrorCall);
}

TEST(FixGeneric, OneConstructorOneField) {
  using G = base::Generic<IntList>;
  EXPECT_EQ(G::name, "Fix");
  EXPECT_EQ(G::fieldNames[0], "unFix");
  IntList v = fromVector({1});
  // Conversion both ways returns the very same object, not an equal copy.
  EXPECT_EQ(&G::from(v), &v);
  EXPECT_EQ(&G::to(v), &v);
  // The field is exposed as the deferred layer, still sharing its cell with v.
  EXPECT_TRUE((std::get<0>(base::fields(v))).sameCell(v.deferredLayer()));
}

TEST(FixData, ReflectionOfTheOneChild) {
  using D = foldknot::DataFix<ListTag>;
  IntList v = fromVector({1, 2});
  EXPECT_EQ(D::toConstr(v).name, "Fix");
  EXPECT_EQ(D::toConstr(v).index, 1);
  EXPECT_EQ(D::toConstr(v).fieldNames, std::vector<std::string>{"unFix"});
  EXPECT_EQ(D::toConstr(v).fixity, foldknot::Fixity::Prefix);
  EXPECT_EQ(D::dataTypeOf(v).name, "Data.Fix.Fix");
  ASSERT_EQ(D::dataTypeOf(v).constructors.size(), 1u);
  // The data type lists its constructor by pointer, and that pointer is the object toConstr
  // returns.
  EXPECT_EQ(D::dataTypeOf(v).constructors[0], &D::toConstr(v));
  EXPECT_EQ(D::typeRep(), (foldknot::TypeRep{"Fix", "Data.Fix", {{"ListF", "Test.List", {}}}}));

  auto headOf = [](const ListF<IntList>& l) { return l.cell ? l.cell->first : -1; };
  EXPECT_EQ(D::gmapQ(headOf, v), std::vector<int>{1});
  // Fix has one child, so index 0 is the only valid one and 1 raises.
  EXPECT_EQ(D::gmapQi(0, headOf, v), 1);
  EXPECT_THROW(D::gmapQi(1, headOf, v), base::ErrorCall);
  // With a single child the left and right folds agree: 5 * 10 + 1 = 51.
  EXPECT_EQ(D::gmapQl([](int r, int x) { return r * 10 + x; }, 5, headOf, v), 51);
  EXPECT_EQ(D::gmapQr([](int x, int r) { return r * 10 + x; }, 5, headOf, v), 51);

  // Changes the head of the layer it is given and keeps the tail. gmapT applies it to the
  // immediate child alone, so {1, 2} becomes {2, 2}, not {2, 3}.
  auto bump = [](const ListF<IntList>& l) { return l.cell ? cons(l.cell->first + 1, l.cell->second) : l; };
  EXPECT_EQ(D::gmapT(bump, v), fromVector({2, 2}));
  EXPECT_EQ(D::gfoldl([](auto con, const ListF<IntList>& l) { return con(l); }, [](auto con) { return con; }, v), v);
  // Rebuilding supplies the one field by hand; a Nil layer gives the empty list.
  EXPECT_EQ(D::gunfold([](auto con) { return con(nil<IntList>()); }, [](auto con) { return con; }, D::toConstr(v)),
            fromVector({}));

  // Fails on Nil, so the monadic maps can be seen both succeeding and failing.
  auto maybeBump = [&](const ListF<IntList>& l) -> std::optional<ListF<IntList>> {
    if (!l.cell) return std::nullopt;
    return bump(l);
  };
  EXPECT_EQ(D::gmapM(maybeBump, v), std::optional<IntList>(fromVector({2, 2})));
  EXPECT_EQ(D::gmapMp(maybeBump, v), std::optional<IntList>(fromVector({2, 2})));
  EXPECT_EQ(D::gmapMo(maybeBump, fromVector({})), std::nullopt);  // the unchanged alternative is rejected
  EXPECT_FALSE(D::dataCast1().has_value());
  EXPECT_FALSE(D::dataCast2().has_value());
}

}  // namespace
