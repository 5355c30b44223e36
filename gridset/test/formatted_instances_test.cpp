/*
 * Treats formatted text as a tree of leaves with affixes around them and checks what may change in
 * it. Mapping and traversal replace leaves and keep the shape, while mapAffix replaces affixes and
 * keeps the leaves. Folds visit the leaves from left to right, and cataFormatted also sees the
 * nodes between them. One shared sample holds empty nodes, so a function that drops or merges them
 * fails the comparisons.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "gridset/formatted.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::utf8;
using S = base::String;
using F = Formatted<S>;
using N = Formatted<std::int64_t>;

// <1>abc</1><2>de</2>, with an empty element and an empty concatenation between.
F sample() {
  return F::concat({formatted<S>(U"<1>", plain<S>(U"abc"), U"</1>"), F(), F::concat({}),
                    formatted<S>(U"<2>", F::concat({plain<S>(U"d"), plain<S>(U"e")}), U"</2>")});
}
std::int64_t len(const S& s) { return static_cast<std::int64_t>(s.size()); }

TEST(FormattedInstances, MappingKeepsStructureAndAffixes) {
  // The empty element and the empty concatenation must survive the mapping, although neither
  // contributes a leaf.
  const N lengths = base::fmap(len, sample());
  EXPECT_EQ(lengths, N::concat({formatted<std::int64_t>(U"<1>", plain<std::int64_t>(3), U"</1>"), N(), N::concat({}),
                                formatted<std::int64_t>(
                                    U"<2>", N::concat({plain<std::int64_t>(1), plain<std::int64_t>(1)}), U"</2>")}));
  EXPECT_EQ(base::show(base::replaceWith(std::int64_t{7}, formatted<S>(U"[", plain<S>(U"x"), U"]"))),
            "Format \"[\" (Plain 7) \"]\"");
  // The first function receives opening affixes and the second closing ones. The visible length
  // stays at 5 because affixes have no width.
  const F renamed = mapAffix([](const S& p) { return p + U"!"; }, [](const S&) { return S(U"."); }, sample());
  EXPECT_EQ(utf8(buildCell<S>(renamed)), "<1>!abc.<2>!de.");
  EXPECT_EQ(visibleLength(renamed), visibleLength(sample()));
  EXPECT_EQ(base::toList(renamed), base::toList(sample()));
  // Blanking the affixes on both sides leaves shape and leaves to compare, which proves that the
  // renaming touched neither.
  EXPECT_EQ(mapAffix([](const S&) { return S(); }, [](const S&) { return S(); }, renamed),
            mapAffix([](const S&) { return S(); }, [](const S&) { return S(); }, sample()));
}

TEST(FormattedInstances, FoldsSeeTheLeavesInContentOrder) {
  const F f = sample();
  EXPECT_EQ(base::toList(f), (std::vector<S>{U"abc", U"d", U"e"}));
  EXPECT_EQ(base::length(f), 3U);
  EXPECT_FALSE(base::null(f));
  EXPECT_TRUE(base::elem(S(U"d"), f));
  // "de" is visible in the output but is stored as two leaves, so it is not an element.
  EXPECT_FALSE(base::elem(S(U"de"), f));
  EXPECT_EQ(base::foldMap([](const S& s) { return s + U"|"; }, f), U"abc|d|e|");
  EXPECT_EQ(base::fold(f), U"abcde");
  // The start value shows the direction: foldr puts the dot behind the last leaf, foldl in front
  // of the first.
  EXPECT_EQ(base::foldr([](const S& s, S acc) { return s + acc; }, S(U"."), f), U"abcde.");
  EXPECT_EQ(base::foldl([](S acc, const S& s) { return acc + s; }, S(U"."), f), U".abcde");
  EXPECT_EQ(base::foldr1([](const S& s, S acc) { return s + U"<" + acc; }, f), U"abc<d<e");
  EXPECT_EQ(base::maximum(f), U"e");
  const N n = base::fmap(len, f);
  EXPECT_EQ(base::sum(n), 5);
  // The leaf lengths are 3, 1 and 1, hence a sum of 5 and a product of 3.
  EXPECT_EQ(base::product(n), 3);
  EXPECT_EQ(base::minimum(n), 1);

  // This value has nodes and affixes but no leaf, so folds treat it as empty. The sum has a
  // neutral result, whereas a maximum or a fold without a start value has nothing to return and
  // must fail.
  const F none = F::concat({F(), F::concat({}), formatted<S>(U"<", F(), U">")});
  EXPECT_TRUE(base::null(none));
  EXPECT_EQ(base::length(none), 0U);
  EXPECT_EQ(base::sum(base::fmap(len, none)), 0);
  // Requires an ErrorCall with exactly this message. Returning normally is recorded as a failure,
  // and an exception of another type is not caught here.
  const auto fails = [&](auto op, const char* message) {
    try {
      op();
      ADD_FAILURE() << "no failure, expected " << message;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), message);
    }
  };
  fails([&] { (void)base::maximum(none); }, "maximum: empty structure");
  fails([&] { (void)base::minimum(none); }, "minimum: empty structure");
  fails([&] { (void)base::foldr1([](const S& a, const S&) { return a; }, none); }, "foldr1: empty structure");
  fails([&] { (void)base::foldl1([](const S& a, const S&) { return a; }, none); }, "foldl1: empty structure");
}

TEST(FormattedInstances, TraversalRebuildsAroundTheEffects) {
  std::vector<S> seen;
  const auto nonEmpty = [&](const S& s) -> std::optional<std::int64_t> {
    // Recording before the emptiness test makes the visiting order observable, including leaves
    // that fail.
    seen.push_back(s);
    if (s.empty()) return std::nullopt;
    return len(s);
  };
  EXPECT_EQ(base::traverse(nonEmpty, sample()), std::optional<N>(base::fmap(len, sample())));
  EXPECT_EQ(seen, (std::vector<S>{U"abc", U"d", U"e"}));
  // One leaf without a result makes the whole traversal empty; no partly converted tree comes
  // back.
  EXPECT_EQ(base::traverse(nonEmpty, F::concat({plain<S>(U"a"), formatted<S>(U"<", plain<S>(U""), U">")})),
            std::nullopt);
  // No leaf, no effect: the structure comes back as it was.
  const F bare = formatted<S>(U"<", F::concat({}), U">");
  EXPECT_EQ(base::traverse<base::OptionalF>(nonEmpty, bare),
            std::optional<N>(formatted<std::int64_t>(U"<", N::concat({}), U">")));
  const Formatted<std::optional<S>> maybes =
      Formatted<std::optional<S>>::concat({plain<std::optional<S>>(S(U"a")), plain<std::optional<S>>(std::nullopt)});
  // With the effects already stored in the leaves, the single missing one again decides the whole
  // result.
  EXPECT_EQ(base::sequenceA(maybes), std::nullopt);
}

TEST(FormattedInstances, CataAndBuilders) {
  // A fold that writes the structure back as brackets.
  const S shape = cataFormatted(
      S(U"e"),
      [](const std::vector<S>& xs) {
        S out = U"[";
        for (const auto& x : xs) out += x + U";";
        return out + U"]";
      },
      [](const S& leaf) { return leaf; }, [](const S& p, const S& in, const S& s) { return p + U"(" + in + U")" + s; },
      sample());
  EXPECT_EQ(utf8(shape), "[<1>(abc)</1>;e;[];<2>([d;e;])</2>;]");
  const auto upper = [](const S& s) {
    S out = s;
    // Shifts each character by the distance from 'a' to 'A', which is valid for the letters a to z
    // that the sample contains.
    for (auto& c : out) c = c - U'a' + U'A';
    return out;
  };
  EXPECT_EQ(utf8(buildFormatted<S>(upper, sample())), "<1>ABC</1><2>DE</2>");
  EXPECT_EQ(buildFormatted<base::Text>([&](const S& s) { return base::Text(upper(s)); }, sample()),
            base::Text("<1>ABC</1><2>DE</2>"));
  // A literal is the leaf made from it.
  const F lit = U"ab";
  EXPECT_EQ(lit, plain<S>(U"ab"));
  // Joining single leaves gives one flat concatenation, not a nested chain.
  EXPECT_EQ(base::mconcat(std::vector<F>{U"a", U"b", U"c"}), F::concat({U"a", U"b", U"c"}));
}

TEST(FormattedInstances, DeepValuesNeedNoCallStack) {
  F deep = plain<S>(U"x");
  F wide = plain<S>(U"y");
  // At 100000 levels, one call per level could exhaust the stack. One value nests affix pairs and
  // the other one-element lists, so both kinds of node are tested, including their destruction
  // when the test ends.
  for (int i = 0; i < 100000; ++i) {
    deep = formatted<S>(U"", deep, U"");
    wide = F::concat({wide});
  }
  const N mapped = base::fmap(len, deep);
  EXPECT_EQ(base::toList(mapped), std::vector<std::int64_t>{1});
  EXPECT_EQ(base::traverse([](const S& s) { return std::optional<S>(s); }, wide), std::optional<F>(wide));
  // Each level adds the nine characters of "Concat []" around the nine of the leaf, 900009 in
  // total, so the size proves that no level is lost.
  EXPECT_EQ(base::show(wide).size(), std::string("Plain \"y\"").size() + 100000 * std::string("Concat []").size());
  EXPECT_EQ(mapAffix([](const S&) { return S(U"<"); }, [](const S& s) { return s; }, deep) == deep, false);
}

}  // namespace
