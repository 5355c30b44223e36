// The tree form as a container of its annotations: mapping, folding and traversing must see the
// annotations in pre-order and keep every non-annotation node as it was.
#include <gtest/gtest.h>

#include "base/exception.hpp"
#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/identity.hpp"
#include "base/traversable.hpp"
#include "lineform/render/util/simple_doc_tree.hpp"
#include "test_util.hpp"

using namespace lineform::render::util::simple_doc_tree;
using lftest::errorOf;

namespace {

using T = SimpleDocTree<int>;
using F = base::Foldable<SimpleDocTreeF>;
using Tr = base::Traversable<SimpleDocTreeF>;

// Fails the build, not a test, if one of the three instances is missing or no longer meets its
// concept.
static_assert(base::IsFunctor<SimpleDocTreeF>);
static_assert(base::IsFoldable<SimpleDocTreeF>);
static_assert(base::IsTraversable<SimpleDocTreeF>);

// A plain rendering that shows structure and annotations, to compare trees.
template <class A>
std::string shape(const SimpleDocTree<A>& t) {
  // Wraps each annotated subtree as <annotation:content>. Neighbouring pieces are joined with
  // nothing between them, so the string shows nesting and order but not where one leaf ends and
  // the next begins.
  return renderSimplyDecorated(
      [](const base::Text& x) { return x.toUtf8(); },
      [](const A& a, const std::string& in) { return "<" + std::to_string(a) + ":" + in + ">"; }, t);
}

// The annotations in pre-order are 3, 1, 2, which is neither ascending nor descending, so a fold
// in another order can't pass by luck. The text stores length 9 for two characters, which gives
// the tree a stored length that can't be recomputed from its text.
T sample() {
  // STConcat [STAnn 3 (STAnn 1 STEmpty), STChar 'x', STAnn 2 (STConcat [STText 9 "yz", STLine 1])]
  return STConcat<int>({STAnn(3, STAnn(1, STEmpty<int>())), STChar<int>(U'x'),
                        STAnn(2, STConcat<int>({STText<int>(9, base::Text("yz")), STLine<int>(1)}))});
}

TEST(TreeInstances, FoldsSeeAnnotationsInPreOrder) {
  const T t = sample();
  EXPECT_EQ(F::toList(t), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(F::length(t), 3u);
  EXPECT_FALSE(F::null(t));
  EXPECT_TRUE(F::elem(1, t));
  EXPECT_FALSE(F::elem(7, t));
  EXPECT_EQ(F::maximum(t), 3);
  EXPECT_EQ(F::minimum(t), 1);
  EXPECT_EQ(F::sum(t), 6);
  EXPECT_EQ(F::product(t), 6);
  // The steps rebuild the pre-order list, and the dot marks where the fold began: at the right end
  // for foldr, "312.", and at the left end for foldl, ".312".
  EXPECT_EQ(F::foldr([](int a, std::string acc) { return std::to_string(a) + acc; }, std::string("."), t), "312.");
  EXPECT_EQ(F::foldl([](std::string acc, int a) { return acc + std::to_string(a); }, std::string("."), t), ".312");
}

TEST(TreeInstances, FoldsOfTreesWithoutAnnotations) {
  // Characters, texts and lines are not elements of the container, so even a concatenation with
  // two leaves counts as empty.
  const std::vector<T> plain = {STEmpty<int>(), STChar<int>(U'a'), STConcat<int>({}),
                                STConcat<int>({STLine<int>(2), STText<int>(1, base::Text("q"))})};
  for (const auto& t : plain) {
    EXPECT_TRUE(F::null(t));
    EXPECT_EQ(F::length(t), 0u);
    // Empty trees give the neutral values 0 and 1, while the four folds below have no value to
    // start from and must raise an error naming themselves.
    EXPECT_EQ(F::sum(t), 0);
    EXPECT_EQ(F::product(t), 1);
    EXPECT_EQ(errorOf([&] { (void)F::maximum(t); }), "maximum: empty structure");
    EXPECT_EQ(errorOf([&] { (void)F::minimum(t); }), "minimum: empty structure");
    EXPECT_EQ(errorOf([&] { (void)F::foldr1([](int a, int b) { return a + b; }, t); }), "foldr1: empty structure");
    EXPECT_EQ(errorOf([&] { (void)F::foldl1([](int a, int b) { return a + b; }, t); }), "foldl1: empty structure");
  }
}

TEST(TreeInstances, FmapRewritesAnnotationsOnly) {
  const T t = sample();
  auto shown = base::fmap([](const int& a) { return a * 10; }, t);
  // The annotations 3, 1, 2 become 30, 10, 20. The x, the yz and the line with its one space of
  // indentation stay where they were.
  EXPECT_EQ(shape(shown), "<30:<10:>>x<20:yz\n >");
  EXPECT_EQ(shape(base::replaceWith(4, t)), "<4:<4:>>x<4:yz\n >");
}

TEST(TreeInstances, TraverseRunsEffectsInPreOrder) {
  const T t = sample();
  using W = std::pair<std::vector<int>, long>;
  // The pair effect joins the vectors in the order the annotations are visited, so the log doubles
  // as a record of that order. The second half of each pair is the new annotation, and the rebuilt
  // tree holds long where the source held int.
  auto [log, rebuilt] = Tr::traverse<base::PairF<std::vector<int>>>(
      [](const int& a) {
        return W{{a}, long(a) + 100};
      },
      t);
  EXPECT_EQ(log, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(shape(rebuilt), "<103:<101:>>x<102:yz\n >");

  // The identity effect records nothing, which reduces the traversal to a plain map: 3, 1, 2
  // become 4, 2, 3.
  auto id = Tr::traverse<base::IdentityF>([](const int& a) { return base::Identity<int>{a + 1}; }, t);
  EXPECT_EQ(shape(id.runIdentity), "<4:<2:>>x<3:yz\n >");

  auto keepOdd = [](const int& a) { return a % 2 ? std::optional<int>(a) : std::nullopt; };
  // The sample contains a 2, for which keepOdd returns nothing, so no tree comes back at all, not
  // one with that annotation left out.
  EXPECT_FALSE(Tr::traverse<base::OptionalF>(keepOdd, t).has_value());
  // Both annotations, 5 and 7, are odd, so this traversal succeeds and returns the tree unchanged.
  const T odd = STAnn(5, STConcat<int>({STChar<int>(U'a'), STAnn(7, STEmpty<int>())}));
  auto kept = Tr::traverse<base::OptionalF>(keepOdd, odd);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(shape(*kept), "<5:a<7:>>");
  // A leaf is rebuilt unchanged, with no effect.
  auto leaf = Tr::traverse<base::PairF<std::vector<int>>>(
      [](const int& a) {
        return W{{a}, long(a)};
      },
      STText<int>(5, base::Text("abc")));
  EXPECT_TRUE(leaf.first.empty());
  EXPECT_EQ(leaf.second.kind(), TreeKind::STText);
  // The text has three characters but was given length 5, and that stored number must survive the
  // rebuild.
  EXPECT_EQ(leaf.second.textLength(), 5);
}

TEST(TreeInstances, DeepAndWideTrees) {
  // Deep enough that a fold or traversal using one call per level would risk running out of stack.
  constexpr int n = 200000;
  T deep = STChar<int>(U'x');
  // Each step wraps the tree built so far, which gives 200000 levels with one child each. The wide
  // tree below has as many annotations, but side by side under a single concatenation.
  for (int k = 0; k < n; ++k) deep = STAnn(k % 5, deep);
  EXPECT_EQ(F::length(deep), std::size_t(n));
  std::vector<T> parts;
  for (int k = 0; k < n; ++k) parts.push_back(STAnn(1, STChar<int>(U'y')));
  const T wide = STConcat<int>(parts);
  EXPECT_EQ(F::sum(wide), n);
  auto id = Tr::traverse<base::IdentityF>([](const int& a) { return base::Identity<int>{a}; }, deep);
  EXPECT_EQ(F::length(id.runIdentity), std::size_t(n));
  auto w = Tr::traverse<base::IdentityF>([](const int& a) { return base::Identity<int>{a + 1}; }, wide);
  // Each of the 200000 annotations goes from 1 to 2, so the sum doubles to 400000.
  EXPECT_EQ(F::sum(w.runIdentity), 2 * n);
}

}  // namespace

namespace {

// Trees of different constructors are ordered by constructor, with empty lowest, then char, then
// text, so a one-element concatenation differs from its element although both render alike. Within
// a constructor the fields decide from left to right: text of length 1 sorts below length 2
// whatever the characters, and an annotation is compared before its subtree. Children of a
// concatenation are compared one by one, a proper prefix coming first; a difference at the first
// child outweighs the number of children.
TEST(TreeInstances, EqualityAndOrder) {
  // Each row: two trees and the expected sign of comparing them.
  const std::vector<std::tuple<const char*, T, T, int>> rows = {
      {"wrapping is not equal", STConcat<int>({STChar<int>(U'a')}), STChar<int>(U'a'), 1},
      {"text is not a char", STText<int>(1, base::Text("a")), STChar<int>(U'a'), 1},
      {"empty lowest", STEmpty<int>(), STChar<int>(U'\0'), -1},
      {"stored length first", STText<int>(1, base::Text("z")), STText<int>(2, base::Text("a")), -1},
      {"text by code point", STText<int>(1, base::Text("a")), STText<int>(1, base::Text("\xc3\xa9")), -1},
      {"indentation numerically", STLine<int>(-1), STLine<int>(0), -1},
      {"annotation before subtree", STAnn(1, STChar<int>(U'z')), STAnn(2, STChar<int>(U'a')), -1},
      {"subtree when annotations tie", STAnn(1, STChar<int>(U'b')), STAnn(1, STChar<int>(U'a')), 1},
      {"proper prefix first", STConcat<int>({STChar<int>(U'a')}), STConcat<int>({STChar<int>(U'a'), STEmpty<int>()}),
       -1},
      {"first difference decides", STConcat<int>({STChar<int>(U'b'), STEmpty<int>()}),
       STConcat<int>({STChar<int>(U'a'), STLine<int>(9), STLine<int>(9)}), 1},
      {"equal", sample(), sample(), 0},
  };
  for (const auto& [name, x, y, want] : rows) {
    SCOPED_TRACE(name);
    const auto c = x <=> y;
    // The comparison gives an ordering object, not a number, so it is turned into -1, 0 or 1 to
    // match the table.
    EXPECT_EQ(c < 0 ? -1 : (c > 0 ? 1 : 0), want);
    // Equality is asked separately and from both sides: it has to agree with the ordering, so that
    // two trees are equal exactly when they compare as 0.
    EXPECT_EQ(x == y, want == 0);
    EXPECT_EQ(y == x, want == 0);
  }
}

TEST(TreeInstances, ShownForms) {
  const std::vector<std::pair<T, std::string>> rows = {
      {STEmpty<int>(), "STEmpty"},
      {STConcat<int>({STChar<int>(U'a'), STLine<int>(-1)}), "STConcat [STChar 'a',STLine (-1)]"},
      {STAnn(5, STChar<int>(U'x')), "STAnn 5 (STChar 'x')"},
      {STAnn(-2, STEmpty<int>()), "STAnn (-2) STEmpty"},
      {STText<int>(5, base::Text("a\"b")), "STText 5 \"a\\\"b\""},
      {STConcat<int>({}), "STConcat []"},
      {STAnn(1, STAnn(2, STConcat<int>({STText<int>(-3, base::Text("q")), STEmpty<int>()}))),
       "STAnn 1 (STAnn 2 (STConcat [STText (-3) \"q\",STEmpty]))"},
  };
  // Negative numbers are wrapped wherever they stand as a constructor's argument, while the
  // elements of a concatenation are separated by commas and need no parentheses of their own.
  for (const auto& [t, want] : rows) EXPECT_EQ(base::show(t), want);
  std::string nested;
  // At argument precedence 11 the same line that shows bare inside a list is put in parentheses.
  base::showsPrec(11, STLine<int>(2), nested);
  EXPECT_EQ(nested, "(STLine 2)");
}

TEST(TreeInstances, DeepTreesCompareAndShow) {
  constexpr int n = 200000;
  // The two trees are built apart so that they share no annotated nodes. Equality then has to walk
  // through the levels and can't stop at a shared node.
  T a = STEmpty<int>(), b = STEmpty<int>();
  for (int k = 0; k < n; ++k) {
    a = STAnn(1, a);
    b = STAnn(1, b);
  }
  EXPECT_TRUE(a == b);
  // Each level adds the 10 characters of "STAnn 1 ()" around its content, except that the
  // innermost STEmpty needs no parentheses, hence the -2, and brings 7 characters itself. For
  // 200000 levels that makes 2000000 - 2 + 7 = 2000005.
  EXPECT_EQ(base::show(a).size(),
            std::size_t(n) * std::string("STAnn 1 ()").size() - 2 + std::string("STEmpty").size());
}

// ---- generic representation --------------------------------------------------------------

struct GenericCase {
  // Printed when a check fails, to tell which row it was.
  const char* name;
  T tree;
  std::size_t index;  // constructor position
  const char* shown;  // the representation's derived text form
};

TEST(TreeGeneric, OneLayerRoundTripsInConstructorOrder) {
  using G = base::Generic<T>;
  // Checked while compiling: the representation must be a sum with one alternative per
  // constructor, which the index and name lookups below depend on.
  static_assert(base::GenericSum<G::Rep>);
  const std::vector<GenericCase> cases{
      {"empty", STEmpty<int>(), 0, "STEmpty"},
      {"char", STChar<int>(U'x'), 1, "STChar 'x'"},
      {"text keeps its stored length", STText<int>(5, base::Text("ab")), 2, "STText 5 \"ab\""},
      {"line", STLine<int>(-3), 3, "STLine (-3)"},
      {"annotation", STAnn(7, STChar<int>(U'y')), 4, "STAnn 7 (STChar 'y')"},
      {"concat", STConcat<int>({STChar<int>(U'a'), STLine<int>(1)}), 5, "STConcat [STChar 'a',STLine 1]"},
  };
  for (const auto& c : cases) {
    const G::Rep rep = G::from(c.tree);
    EXPECT_EQ(base::constructorIndex(rep), c.index) << c.name;
    // rfind with position 0 can match just at the start, so this asks whether the shown form
    // begins with the constructor's name.
    EXPECT_EQ(base::show(c.tree).rfind(base::constructorName(rep), 0), 0u) << c.name;
    const T back = G::to(rep);
    // The round trip must give back an equal tree, stored fields included: the text "ab" keeps its
    // length 5.
    EXPECT_TRUE(back == c.tree) << c.name;
    EXPECT_EQ(base::show(back), c.shown) << c.name;
  }
  // The rows above use the indices 0 to 5 once each, so a new constructor makes this count fail
  // and calls for a new row.
  EXPECT_EQ(base::constructorNames<G::Rep>.size(), 6u);
}

TEST(TreeGeneric, SubtreesStayTreesAndRebuildThroughConstructors) {
  using G = base::Generic<T>;
  const T inner = STConcat<int>({STText<int>(2, base::Text("hi")), STAnn(2, STEmpty<int>())});
  const T outer = STAnn(1, inner);
  const auto rep = G::from(outer);
  // std::get throws if the representation holds another alternative, so this line also checks that
  // the outer node was taken as an annotation.
  const auto& ann = std::get<generic::STAnnRep<int>>(rep);
  EXPECT_EQ(ann.annotation, 1);
  // Conversion opens one layer: the field is an ordinary tree that can be compared directly, and
  // it needs its own G::from call to be opened further.
  EXPECT_TRUE(ann.tree == inner);
  // Changing a field of the representation gives the tree with that field changed.
  auto edited = std::get<generic::STConcatRep<int>>(G::from(ann.tree));
  // edited is a copy of the fields, so the push changes neither ann.tree nor outer, which is
  // compared again below.
  edited.trees.push_back(STChar<int>(U'!'));
  EXPECT_EQ(shape(G::to(edited)), "hi<2:>!");
  // The second tree is built anew from the same parts, so equality comes from the fields. Changing
  // just the annotation from 1 to 2 is enough to break it.
  EXPECT_TRUE(base::genericEq(G::from(outer), G::from(STAnn(1, inner))));
  EXPECT_FALSE(base::genericEq(G::from(outer), G::from(STAnn(2, inner))));
}

}  // namespace
