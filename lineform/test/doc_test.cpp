// Documents as built: primitives, grouping, combinators, texts, repetition and fusion.
#include <gtest/gtest.h>

#include "base/exception.hpp"
#include "test_util.hpp"

using namespace lineform;
using lftest::a;
using lftest::b;
using lftest::c;
using lftest::st;
using lftest::txt;

// Checks documents as they are built, mostly by comparing their shown nodes with an exact string,
// since different nodes may print the same text. Tables of cases feed one parameterised test, and
// separate tests cover what a shown form cannot tell: shared nodes, callbacks that must not run
// yet, overflow, and chains deep enough to exhaust the stack if handled by recursion. This type
// has a shown form with a newline inside, which tells viaShow from unsafeViaShow.
struct TwoLines {};
template <>
struct base::Show<TwoLines> {
  static void showsPrec(int, const TwoLines&, std::string& out) { out += "x\ny"; }
};

namespace {

struct ShapeCase {
  const char* name;
  Doc<> doc;
  const char* shape;
};

class DocShape : public ::testing::TestWithParam<ShapeCase> {};

// Runs once for each row of the tables below, so a new shape needs only a new row; the name is
// printed when a row fails.
TEST_P(DocShape, BuildsTheExactNodes) { EXPECT_EQ(st(GetParam().doc), GetParam().shape) << GetParam().name; }

// The bare constructors keep what they are given, be it a length of -3, an Empty operand or a
// nesting of 0. unsafeTextWithoutNewlines chooses the node by character count: Empty for none,
// Char for one, Text for more. Three accented letters count as 3 although they take six bytes in
// UTF-8. A surrogate cannot stand in a text, so repeating one yields the replacement character,
// shown as 65533.
INSTANTIATE_TEST_SUITE_P(
    Primitives, DocShape,
    ::testing::Values(
        ShapeCase{"text empty", unsafeTextWithoutNewlines(base::Text("")), "Empty"},
        ShapeCase{"text one", unsafeTextWithoutNewlines(base::Text("a")), "Char 'a'"},
        ShapeCase{"text two", unsafeTextWithoutNewlines(base::Text("ab")), "Text 2 \"ab\""},
        ShapeCase{"multibyte counted in characters", unsafeTextWithoutNewlines(base::Text(U"\u00e9\u00e9\u00e9")),
                  "Text 3 \"\\233\\233\\233\""},
        ShapeCase{"text of a negative length", Text(-3, base::Text("abc")), "Text -3 \"abc\""},
        ShapeCase{"text longer than 32 bits count", Text(5000000000, base::Text("ab")), "Text 5000000000 \"ab\""},
        ShapeCase{"cat keeps empty", Cat(a, Empty()), "Cat (Char 'a') Empty"},
        ShapeCase{"mappend is Cat", mappend(a, b), "Cat (Char 'a') (Char 'b')"},
        ShapeCase{"line", line(), "FlatAlt Line (Char ' ')"}, ShapeCase{"line'", linePrime(), "FlatAlt Line Empty"},
        ShapeCase{"softline", softline(), "Union (Char ' ') Line"},
        ShapeCase{"softline'", softlinePrime(), "Union Empty Line"},
        ShapeCase{"Nest 0 kept by constructor", Nest(0, a), "Nest 0 (Char 'a')"},
        ShapeCase{"mconcat none", mconcat(std::vector<Doc<>>{}), "Empty"},
        ShapeCase{"mconcat three", mconcat(std::vector<Doc<>>{a, b, c}), "Cat (Char 'a') (Cat (Char 'b') (Char 'c'))"},
        ShapeCase{"stimes 0", stimes(0, a), "Empty"}, ShapeCase{"stimes -3", stimes(-3, a), "Empty"},
        ShapeCase{"stimes char", stimes(3, Char(U'x')), "Text 3 \"xxx\""},
        ShapeCase{"stimes text", stimes(2, txt("ab")), "Text 4 \"abab\""},
        ShapeCase{"stimes empty", stimes(5, Empty()), "Empty"}, ShapeCase{"stimes fail", stimes(5, Fail()), "Fail"},
        ShapeCase{"stimes line", stimes(2, line()), "Cat (FlatAlt Line (Char ' ')) (FlatAlt Line (Char ' '))"},
        ShapeCase{"stimes nest", stimes(3, Nest(2, a)),
                  "Cat (Nest 2 (Char 'a')) (Cat (Nest 2 (Char 'a')) (Nest 2 (Char 'a')))"},
        ShapeCase{"stimes surrogate", stimes(2, Char(char32_t(0xD800))), "Text 2 \"\\65533\\65533\""}));

// group builds a Union, flat side first, only where flattening changes something and can succeed;
// a document that is flat already or holds a hard line comes back without one. FlatAlt(a, b)
// becomes Union b a, as b is its flat form. When that flat form can never be flat, the default is
// returned ungrouped, so a second group still finds a line to turn into a Union. In the last row
// flatten takes the first side of a Union, and its hard line becomes Fail.
INSTANTIATE_TEST_SUITE_P(
    Grouping, DocShape,
    ::testing::Values(
        ShapeCase{"line", group(line()), "Union (Char ' ') Line"},
        ShapeCase{"line'", group(linePrime()), "Union Empty Line"}, ShapeCase{"hardline", group(hardline()), "Line"},
        ShapeCase{"a hardline", group(Cat(a, hardline())), "Cat (Char 'a') Line"},
        ShapeCase{"line hardline never flat", group(Cat(line(), hardline())), "Cat (FlatAlt Line (Char ' ')) Line"},
        ShapeCase{"a line", group(Cat(a, line())),
                  "Union (Cat (Char 'a') (Char ' ')) (Cat (Char 'a') (FlatAlt Line (Char ' ')))"},
        ShapeCase{"char", group(a), "Char 'a'"}, ShapeCase{"fail", group(Fail()), "Fail"},
        ShapeCase{"union unchanged", group(group(line())), "Union (Char ' ') Line"},
        ShapeCase{"flatalt never flat gives default", group(FlatAlt(line(), hardline())), "FlatAlt Line (Char ' ')"},
        ShapeCase{"and grouped again", group(group(FlatAlt(line(), hardline()))), "Union (Char ' ') Line"},
        ShapeCase{"flatalt already flat", group(FlatAlt(a, b)), "Union (Char 'b') (Char 'a')"},
        ShapeCase{"nest", group(Nest(4, Cat(a, line()))),
                  "Union (Nest 4 (Cat (Char 'a') (Char ' '))) (Nest 4 (Cat (Char 'a') (FlatAlt Line (Char ' '))))"},
        ShapeCase{"annotated line", group(Doc<>(Annotated(1, Cat(a, hardline())).node())),
                  "Annotated (Cat (Char 'a') Line)"},
        ShapeCase{"union flattens preferred side", flatten(Union(Cat(a, hardline()), b)), "Cat (Char 'a') Fail"}));

// nest 0 returns its document, unlike the constructor Nest. encloseSep puts each separator before
// its part and leaves the closing delimiter outside the Union, so both layouts share it. A hard
// line among the parts rules out the flat layout, and the Union disappears. enclose takes the
// content last and surround takes it first, which is why the same result needs a different
// argument order.
INSTANTIATE_TEST_SUITE_P(
    Combinators, DocShape,
    ::testing::Values(
        ShapeCase{"nest 0", nest(0, a), "Char 'a'"}, ShapeCase{"nest -2", nest(-2, a), "Nest -2 (Char 'a')"},
        ShapeCase{"hcat none", hcat(std::vector<Doc<>>{}), "Empty"},
        ShapeCase{"vsep one", vsep(std::vector<Doc<>>{a}), "Char 'a'"},
        ShapeCase{"sep one groups", sep(std::vector<Doc<>>{Cat(a, line())}),
                  "Union (Cat (Char 'a') (Char ' ')) (Cat (Char 'a') (FlatAlt Line (Char ' ')))"},
        ShapeCase{"cat none", cat(std::vector<Doc<>>{}), "Empty"},
        ShapeCase{"vsep three", vsep(std::vector<Doc<>>{a, b, c}),
                  "Cat (Char 'a') (Cat (FlatAlt Line (Char ' ')) (Cat (Char 'b') (Cat (FlatAlt Line (Char ' ')) "
                  "(Char 'c'))))"},
        ShapeCase{"hsep two", hsep(std::vector<Doc<>>{a, b}), "Cat (Char 'a') (Cat (Char ' ') (Char 'b'))"},
        ShapeCase{"catWithSpace", catWithSpace(a, b), "Cat (Char 'a') (Cat (Char ' ') (Char 'b'))"},
        ShapeCase{"fillCat two", fillCat(std::vector<Doc<>>{a, b}),
                  "Cat (Char 'a') (Cat (Union Empty Line) (Char 'b'))"},
        ShapeCase{"concatWith",
                  concatWith([](const Doc<>& x, const Doc<>& y) { return Cat(x, y); }, std::vector<Doc<>>{a, b, c}),
                  "Cat (Char 'a') (Cat (Char 'b') (Char 'c'))"},
        ShapeCase{"encloseSep none", encloseSep(txt("<"), txt(">"), txt(","), std::vector<Doc<>>{}),
                  "Cat (Char '<') (Char '>')"},
        ShapeCase{"encloseSep one", encloseSep(txt("<"), txt(">"), txt(","), std::vector<Doc<>>{a}),
                  "Cat (Char '<') (Cat (Char 'a') (Char '>'))"},
        ShapeCase{"encloseSep two", encloseSep(txt("<"), txt(">"), txt(","), std::vector<Doc<>>{a, b}),
                  "Cat (Union (Cat (Cat (Char '<') (Char 'a')) (Cat Empty (Cat (Char ',') (Char 'b')))) "
                  "(Cat (Cat (Char '<') (Char 'a')) (Cat (FlatAlt Line Empty) (Cat (Char ',') (Char 'b'))))) "
                  "(Char '>')"},
        ShapeCase{"encloseSep three", encloseSep(txt("<"), txt(">"), txt(","), std::vector<Doc<>>{a, b, c}),
                  "Cat (Union (Cat (Cat (Char '<') (Char 'a')) (Cat Empty (Cat (Cat (Char ',') (Char 'b')) "
                  "(Cat Empty (Cat (Char ',') (Char 'c')))))) "
                  "(Cat (Cat (Char '<') (Char 'a')) (Cat (FlatAlt Line Empty) (Cat (Cat (Char ',') (Char 'b')) "
                  "(Cat (FlatAlt Line Empty) (Cat (Char ',') (Char 'c'))))))) (Char '>')"},
        ShapeCase{"encloseSep with a part that never flattens",
                  encloseSep(txt("<"), txt(">"), txt(","), std::vector<Doc<>>{a, hardline(), c}),
                  "Cat (Cat (Cat (Char '<') (Char 'a')) (Cat (FlatAlt Line Empty) (Cat (Cat (Char ',') Line) "
                  "(Cat (FlatAlt Line Empty) (Cat (Char ',') (Char 'c')))))) (Char '>')"},
        ShapeCase{"enclose", enclose(a, b, c), "Cat (Char 'a') (Cat (Char 'c') (Char 'b'))"},
        ShapeCase{"surround", surround(c, a, b), "Cat (Char 'a') (Cat (Char 'c') (Char 'b'))"}));

// Text is cut at each newline and the pieces are joined by line(), so an empty piece turns into
// Empty: a lone newline gives Empty on both sides. A carriage return is no cut and stays in its
// piece, which makes "x\r" a text of length 2.
INSTANTIATE_TEST_SUITE_P(
    TextRule, DocShape,
    ::testing::Values(
        ShapeCase{"empty", fromString(""), "Empty"}, ShapeCase{"one", fromString("a"), "Char 'a'"},
        ShapeCase{"two", fromString("ab"), "Text 2 \"ab\""},
        ShapeCase{"a nl b", fromString("a\nb"), "Cat (Char 'a') (Cat (FlatAlt Line (Char ' ')) (Char 'b'))"},
        ShapeCase{"trailing newline", fromString("a\n"), "Cat (Char 'a') (Cat (FlatAlt Line (Char ' ')) Empty)"},
        ShapeCase{"lone newline", fromString("\n"), "Cat Empty (Cat (FlatAlt Line (Char ' ')) Empty)"},
        ShapeCase{"carriage return stays", pretty(base::Text("x\r\ny")),
                  "Cat (Text 2 \"x\\r\") (Cat (FlatAlt Line (Char ' ')) (Char 'y'))"},
        ShapeCase{"viaShow cuts", viaShow(std::u32string(U"a")), "Text 3 \"\\\"a\\\"\""},
        ShapeCase{"unsafeViaShow of a digit", unsafeViaShow(7), "Char '7'"}));

// Neighbouring characters and texts merge by adding their stored lengths, so a stored 5 for "ab"
// plus one character gives 6, not 3. Nested amounts add up as well: 2 and 3 make 5, while 3 and -3
// cancel and the Nest goes. A Nest around text alone is dropped, as only line breaks use the
// indentation. One pass may remove an Empty and so bring two characters together that only the
// next pass merges.
INSTANTIATE_TEST_SUITE_P(
    Fusion, DocShape,
    ::testing::Values(
        ShapeCase{"right chain", fuse(FusionDepth::Shallow, Cat(a, Cat(b, c))), "Text 3 \"abc\""},
        ShapeCase{"left chain", fuse(FusionDepth::Shallow, Cat(Cat(a, b), c)), "Text 3 \"abc\""},
        ShapeCase{"text char char", fuse(FusionDepth::Shallow, Cat(Cat(txt("ab"), c), Char(U'd'))), "Text 4 \"abcd\""},
        ShapeCase{"nest merge", fuse(FusionDepth::Shallow, Nest(2, Nest(3, Line()))), "Nest 5 Line"},
        ShapeCase{"nest cancels", fuse(FusionDepth::Shallow, Nest(3, Nest(-3, Line()))), "Line"},
        ShapeCase{"nest of text", fuse(FusionDepth::Shallow, Nest(4, txt("xy"))), "Text 2 \"xy\""},
        ShapeCase{"nest of empty", fuse(FusionDepth::Shallow, Nest(4, Empty())), "Empty"},
        ShapeCase{"empties", fuse(FusionDepth::Shallow, Cat(Empty(), Empty())), "Empty"},
        ShapeCase{"one pass only", fuse(FusionDepth::Shallow, Cat(a, Cat(Empty(), b))), "Cat (Char 'a') (Char 'b')"},
        ShapeCase{"second pass merges", fuse(FusionDepth::Shallow, fuse(FusionDepth::Shallow, Cat(a, Cat(Empty(), b)))),
                  "Text 2 \"ab\""},
        ShapeCase{"stored length kept", fuse(FusionDepth::Shallow, Cat(Text(5, base::Text("ab")), c)),
                  "Text 6 \"abc\""},
        ShapeCase{"inside union", fuse(FusionDepth::Shallow, Union(Cat(a, b), Cat(b, c))),
                  "Union (Text 2 \"ab\") (Text 2 \"bc\")"}));

// What a callback returns is unknown until it runs, so group cannot tell whether flattening would
// fail and builds the Union regardless. The first side flattens the result at the time of the
// call; the second must be the original node.
TEST(Group, ColumnGetsFlattenedCallback) {
  Doc<> d = Column([](std::int64_t) { return Cat(Char(U'x'), hardline()); });
  Doc<> g = group(d);
  ASSERT_EQ(g.kind(), DocKind::Union);
  EXPECT_TRUE(g.second().sameNode(d));
  EXPECT_EQ(st(g.first().apply(3)), "Cat (Char 'x') Fail");
}

// The first side of a Union counts as the flattened form and is returned untouched, so the hard
// line in `x` does not make the answer NeverFlat.
TEST(Group, ChangesUponFlatteningOfUnionIsItsPreferredSide) {
  Doc<> x = Cat(a, hardline());
  auto r = changesUponFlattening(Union(x, b));
  ASSERT_TRUE(std::holds_alternative<Flattened<Doc<>>>(r));
  EXPECT_TRUE(std::get<Flattened<Doc<>>>(r).value.sameNode(x));
  EXPECT_TRUE(std::holds_alternative<NeverFlat>(changesUponFlattening(Cat(a, hardline()))));
  EXPECT_TRUE(std::holds_alternative<AlreadyFlat>(changesUponFlattening(Cat(a, txt("xy")))));
  // fmap and replaceWith reach only the value inside Flattened; the other outcomes hold none and
  // pass through unchanged.
  auto mapped = fmap([](const Doc<>&) { return 1; }, changesUponFlattening(line()));
  EXPECT_EQ(std::get<Flattened<int>>(mapped).value, 1);
  EXPECT_TRUE(std::holds_alternative<NeverFlat>(replaceWith(2, changesUponFlattening(hardline()))));
}

TEST(Group, LongConcatenationChainsNeedNoDeepStack) {
  std::vector<Doc<>> many(300000, Char(U'x'));
  Doc<> d = sep(many);
  ASSERT_EQ(d.kind(), DocKind::Union);
  std::string out = lftest::renderAt(d, Unbounded{});
  // 300000 characters with 299999 separators between them, each a single space or newline, make
  // 599999.
  EXPECT_EQ(out.size(), 2 * many.size() - 1);
}

// The callback sits in the flat alternative, the very part group has to flatten, so its count
// shows whether that work was put off. `calls` is captured by reference and must outlive the
// document.
TEST(Group, FlattenedFormIsBuiltOnlyWhenReached) {
  int calls = 0;
  Doc<> inner = Column([&calls](std::int64_t) {
    ++calls;
    return Char(U'z');
  });
  Doc<> g = group(Cat(FlatAlt(Line(), inner), txt("rest")));
  EXPECT_EQ(calls, 0);
  (void)g;
}

// 2 to the 62nd copies of 4 characters need a length of 2 to the 64th, which would wrap to 0 in 64
// bits and pass for a valid length. The overflow has to be noticed before any text is built.
TEST(Stimes, TextOverflowRaises) {
  Doc<> d = txt("abcd");
  try {
    (void)stimes(std::int64_t{1} << 62, d);
    FAIL() << "expected overflow";
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "overflow");
  }
}

// Both the 2 to the 40th copies and their layout must be lazy, or this test would not end. The
// third token is the character of the second copy, so the checks step from one copy into the next.
TEST(Stimes, ChainOfOtherDocumentsIsProducedOnDemand) {
  // A chain far too long to build eagerly is fine as long as only a prefix is laid out.
  Doc<> d = stimes(std::int64_t{1} << 40, Cat(Char(U'x'), hardline()));
  auto s = layoutPretty(defaultLayoutOptions(), d);
  EXPECT_EQ(s.kind(), SKind::SChar);
  EXPECT_EQ(s.rest().kind(), SKind::SLine);
  EXPECT_EQ(s.rest().rest().kind(), SKind::SChar);
}

TEST(Literals, AreSharedAndExact) {
  // Two separate calls must hand out one node, not two equal ones.
  EXPECT_TRUE(pretty(true).sameNode(pretty(true)));
  EXPECT_EQ(st(pretty(true)), "Text 4 \"True\"");
  EXPECT_EQ(st(pretty(false)), "Text 5 \"False\"");
  EXPECT_EQ(st(pretty(base::unit)), "Text 2 \"()\"");
}

// Merging across the annotation would lose which characters it covers, so the plain and the
// annotated one stay apart.
TEST(Fusion, AnnotationStopsMerging) {
  Doc<int> d = fuse(FusionDepth::Shallow, Cat(a, Annotated(1, b)));
  EXPECT_EQ(st(d), "Cat (Char 'a') (Annotated 1 (Char 'b'))");
}

// viaShow passes the shown string through the newline rule, while the unsafe form takes it whole
// and stores the newline as one of 3 characters in a Text.
TEST(TextRule, ViaShowCutsWhereUnsafeViaShowDoesNot) {
  EXPECT_EQ(st(viaShow(TwoLines{})), "Cat (Char 'x') (Cat (FlatAlt Line (Char ' ')) (Char 'y'))");
  EXPECT_EQ(st(unsafeViaShow(TwoLines{})), "Text 3 \"x\\ny\"");
}

// Deep fusion cannot fuse a result that does not exist yet, so it wraps the callback in a new node
// and fuses on each application. Shallow fusion returns the very same node.
TEST(Fusion, DeepEntersCallbacksShallowDoesNot) {
  Doc<> col = Column([](std::int64_t) { return Cat(Char(U'a'), Char(U'b')); });
  EXPECT_TRUE(fuse(FusionDepth::Shallow, col).sameNode(col));
  Doc<> deep = fuse(FusionDepth::Deep, col);
  EXPECT_FALSE(deep.sameNode(col));
  EXPECT_EQ(st(deep.apply(0)), "Text 2 \"ab\"");
  EXPECT_EQ(base::show(FusionDepth::Shallow), "Shallow");
  EXPECT_EQ(base::show(std::vector<FusionDepth>{FusionDepth::Shallow, FusionDepth::Deep}), "[Shallow,Deep]");
}

TEST(Fusion, LongLeftChainOfCharactersFusesWithoutRecursion) {
  Doc<> d = Char(U'x');
  for (int k = 0; k < 20000; ++k) d = Cat(d, Char(U'y'));
  Doc<> f = fuse(FusionDepth::Shallow, d);
  ASSERT_EQ(f.kind(), DocKind::Text);
  // The first character and the 20000 added ones end up in a single text.
  EXPECT_EQ(f.textLength(), 20001);
}

TEST(Doc, DeepNestingIsReleasedIteratively) {
  Doc<> d = Char(U'x');
  // Each round adds two levels, a Nest and a Cat, and a destructor that called itself for every
  // level would need as many stack frames.
  for (int k = 0; k < 200000; ++k) d = Nest(1, Cat(d, Empty()));
  EXPECT_EQ(lftest::renderAt(d, Unbounded{}), "x");
  d = Doc<>();  // must not overflow the stack
  SUCCEED();
}

TEST(Align, RewrittenDocumentsOutliveTheOriginal) {
  // Rewrites of an aligned document keep working after the original is gone.
  auto make = [] { return align(vsep(std::vector<Doc<>>{txt("a"), txt("b")})); };
  Doc<> fused = fuse(FusionDepth::Deep, make());
  Doc<> plain = unAnnotate(make());
  Doc<> flat = flatten(make());
  // ">>" moves the aligned part to column 2, so the second line is indented by two; the flat
  // version has a space in place of the break.
  EXPECT_EQ(lftest::renderAt(Cat(txt(">>"), fused), lftest::apl(80)), ">>a\n  b");
  EXPECT_EQ(lftest::renderAt(Cat(txt(">>"), plain), lftest::apl(80)), ">>a\n  b");
  EXPECT_EQ(lftest::renderAt(Cat(txt(">>"), flat), lftest::apl(80)), ">>a b");
  // align asks first for the column and then for the nesting level, and nests by the difference,
  // here 2 - 0 = 2.
  EXPECT_EQ(st(plain.apply(2).apply(0)), "Nest 2 (Cat (Char 'a') (Cat (FlatAlt Line (Char ' ')) (Char 'b')))");
}

TEST(Align, DeepChainsAreReleasedIteratively) {
  Doc<> d = txt("x");
  for (int k = 0; k < 200000; ++k) d = align(Cat(txt("-"), d));
  // One dash for each of the 200000 rounds, and the x at the core.
  EXPECT_EQ(lftest::renderAt(d, Unbounded{}).size(), 200001u);
  d = Doc<>();  // must not overflow the stack
  SUCCEED();
}

}  // namespace
