// Streams and page widths: shown forms, comparisons, annotation rewriting, folds, white-space
// removal and the panics.
#include <gtest/gtest.h>

#include <cmath>

#include "base/exception.hpp"
#include "test_util.hpp"

using namespace lineform;
using lftest::end;
using lftest::errorOf;
using lftest::showS;
using lftest::txt;
using namespace lineform::render::util::panic;

namespace {

using S = SimpleDocStream<int>;

TEST(PageWidthForms, ShowEqualityAndOrder) {
  EXPECT_EQ(base::show(defaultLayoutOptions()), "LayoutOptions {layoutPageWidth = AvailablePerLine 80 1.0}");
  EXPECT_EQ(base::show(LayoutOptions{Unbounded{}}), "LayoutOptions {layoutPageWidth = Unbounded}");
  // Precedence 11 is the position of a function argument, where a value with fields needs
  // parentheses. A negative number inside a constructor gets its own for the same reason.
  EXPECT_EQ(base::showPrec(11, LayoutOptions{Unbounded{}}), "(LayoutOptions {layoutPageWidth = Unbounded})");
  EXPECT_EQ(base::show(PageWidth(AvailablePerLine{-1, 0.5})), "AvailablePerLine (-1) 0.5");
  EXPECT_EQ(base::show(PageWidth(AvailablePerLine{3, -0.5})), "AvailablePerLine 3 (-0.5)");
  EXPECT_TRUE((defaultLayoutOptions() == LayoutOptions{AvailablePerLine{80, 1.0}}));
  EXPECT_TRUE(defaultLayoutOptions().layoutPageWidth == defaultPageWidth());

  // A NaN ribbon fraction is not equal to itself, and compare then answers GT even for the same
  // value on both sides. Code that sorts or looks up page widths can't rely on a total order once
  // a NaN is present.
  const PageWidth nan = AvailablePerLine{80, std::nan("")};
  EXPECT_FALSE(nan == nan);
  EXPECT_EQ(compare(nan, nan), base::Ordering::GT);
  EXPECT_FALSE(lessThan(nan, nan));
  struct OrderCase {
    PageWidth a, b;
  };
  // Width decides first and the ribbon fraction breaks ties: 79 with ribbon 2.0 sorts below 80
  // with ribbon 0.1. Unbounded sorts above the finite width, even at 1000.
  for (const auto& c : std::vector<OrderCase>{{AvailablePerLine{1000, 1.0}, Unbounded{}},
                                              {AvailablePerLine{80, 0.5}, AvailablePerLine{80, 1.0}},
                                              {AvailablePerLine{79, 2.0}, AvailablePerLine{80, 0.1}}}) {
    EXPECT_EQ(compare(c.a, c.b), base::Ordering::LT);
    EXPECT_TRUE(lessThan(c.a, c.b));
    EXPECT_EQ(compare(c.b, c.a), base::Ordering::GT);
  }
}

TEST(StreamForms, Show) {
  EXPECT_EQ(showS(SChar(U'a', SLine(2, end()))), "SChar 'a' (SLine 2 SEmpty)");
  // The 3 is the length stored in the stream, shown apart from the text itself.
  EXPECT_EQ(base::showPrec(11, SText(3, base::Text("abc"), end())), "(SText 3 \"abc\" SEmpty)");
  EXPECT_EQ(showS(SLine(-2, end())), "SLine (-2) SEmpty");
  EXPECT_EQ(showS(SChar(U'\'', end())), "SChar '\\'' SEmpty");
  EXPECT_EQ(showS(SAnnPush(-3, SAnnPop(SFail<int>()))), "SAnnPush (-3) (SAnnPop SFail)");
  EXPECT_EQ(base::show(std::vector<S>{end(), SFail<int>()}), "[SEmpty,SFail]");
}

TEST(StreamForms, EqualityAndOrder) {
  const S x = SText(3, base::Text("abc"), end());
  EXPECT_TRUE(x == SText(3, base::Text("abc"), end()));
  // The stored length takes part in equality, so the same text with length 4 instead of 3 is a
  // different stream.
  EXPECT_FALSE(x == SText(4, base::Text("abc"), end()));
  EXPECT_FALSE(SAnnPush(1, end()) == SAnnPush(2, end()));
  EXPECT_EQ(compare(SFail<int>(), end()), base::Ordering::LT);
  // Both heads are the same character, so the tails decide, and SEmpty sorts below SLine.
  EXPECT_EQ(compare(SChar(U'a', end()), SChar(U'a', SLine(0, end()))), base::Ordering::LT);
  // With both lengths 2 the text decides, and "ab" comes before "b".
  EXPECT_EQ(compare(SText(2, base::Text("ab"), end()), SText(2, base::Text("b"), end())), base::Ordering::LT);
  EXPECT_FALSE(SAnnPop(end()) < SAnnPush(0, end()));
}

TEST(Annotations, OnDocuments) {
  // Annotation 2 is hidden in a Column callback and doesn't exist until the callback is applied.
  // The checks below apply it by hand to show that a rewrite of the document reaches such results
  // too.
  Doc<int> d = Annotated(1, Cat(Char(U'a'), Column([](std::int64_t) { return Doc<int>(Annotated(2, Char(U'b'))); })));
  auto both = alterAnnotations([](const int& a) { return std::vector<std::string>{"x" + std::to_string(a), "y"}; }, d);
  // One annotation turned into two gives two nested nodes, the first of the list outermost. Column
  // shows as a bare name because the dump doesn't run callbacks.
  EXPECT_EQ(lftest::st(both), "Annotated \"x1\" (Annotated \"y\" (Cat (Char 'a') Column))");
  // Two inner() calls step through the new "x1" and "y" layers to the Cat, whose second part is
  // the Column. Its result was rewritten by the same function, so 2 became "x2" and "y".
  EXPECT_EQ(lftest::st(both.inner().inner().second().apply(0)), "Annotated \"x2\" (Annotated \"y\" (Char 'b'))");
  Doc<> plain = unAnnotate(d);
  EXPECT_EQ(lftest::st(plain), "Cat (Char 'a') Column");
  EXPECT_EQ(lftest::st(plain.second().apply(0)), "Char 'b'");
  EXPECT_EQ(lftest::st(fmap([](const int& a) { return a * 10; }, d)), "Annotated 10 (Cat (Char 'a') Column)");
  EXPECT_EQ(lftest::st(replaceWith(std::string("k"), d)), "Annotated \"k\" (Cat (Char 'a') Column)");
}

TEST(Annotations, OnStreams) {
  const S s = SAnnPush(1, SChar(U'x', SAnnPush(2, SChar(U'y', SAnnPop(SAnnPop(end()))))));
  EXPECT_EQ(showS(unAnnotateS(s)), "SChar 'x' (SChar 'y' SEmpty)");
  EXPECT_EQ(showS(reAnnotateS([](const int& a) { return a + 10; }, s)),
            "SAnnPush 11 (SChar 'x' (SAnnPush 12 (SChar 'y' (SAnnPop (SAnnPop SEmpty)))))");
  // Dropping a push must drop its matching pop as well. The first pop closes 2, which is kept, and
  // the second closes 1, which is dropped, so just one SAnnPop is left.
  auto dropOuter =
      alterAnnotationsS([](const int& a) { return a == 1 ? std::nullopt : std::optional<std::string>("in"); }, s);
  EXPECT_EQ(showS(dropOuter), "SChar 'x' (SAnnPush \"in\" (SChar 'y' (SAnnPop SEmpty)))");

  // Removing or mapping annotations needs no pairing, so a pop without a push passes through those
  // two calls. alterAnnotationsS has to know whether the matching push was kept, and with nothing
  // open it raises the empty-stack panic.
  const S stray = SAnnPop(SChar(U'z', end()));
  EXPECT_EQ(showS(unAnnotateS(stray)), "SChar 'z' SEmpty");
  EXPECT_EQ(showS(reAnnotateS([](const int& a) { return a; }, stray)), "SAnnPop (SChar 'z' SEmpty)");
  EXPECT_EQ(errorOf([&] { (void)alterAnnotationsS([](const int& a) { return std::optional<int>(a); }, stray); }),
            panicPeekedEmptyMessage());
  // Elements before the stray pop are delivered first.
  auto late = alterAnnotationsS([](const int& a) { return std::optional<int>(a); }, SChar(U'q', stray));
  // Reading the first element succeeds; the error comes when rest() moves on to the pop. The
  // rewriting is done on demand, so a caller can meet the panic long after alterAnnotationsS has
  // returned.
  EXPECT_EQ(late.kind(), SKind::SChar);
  EXPECT_EQ(errorOf([&] { (void)late.rest(); }), panicPeekedEmptyMessage());
}

TEST(Annotations, FoldsOverPushes) {
  // A stream's elements, for folding, are the annotations of its pushes. This one has characters
  // and a line but no push, so it counts as empty: the sum is 0, the product 1, and folds that
  // need a first element raise an error with their own name.
  const S none = SChar(U'a', SLine(1, end()));
  EXPECT_TRUE(null(none));
  EXPECT_EQ(length(none), 0);
  EXPECT_TRUE(toList(none).empty());
  EXPECT_EQ(sum(none), 0);
  EXPECT_EQ(product(none), 1);
  EXPECT_EQ(errorOf([&] { (void)maximum(none); }), "maximum: empty structure");
  EXPECT_EQ(errorOf([&] { (void)minimum(none); }), "minimum: empty structure");
  EXPECT_EQ(errorOf([&] { (void)foldr1(std::plus<int>(), none); }), "foldr1: empty structure");
  EXPECT_EQ(errorOf([&] { (void)foldl1(std::plus<int>(), none); }), "foldl1: empty structure");

  // The pops and the closing SFail add nothing to the folds and raise nothing, so the elements are
  // 3, 5, 2 in stream order.
  const S some = SAnnPush(3, SAnnPush(5, SAnnPop(SAnnPop(SAnnPush(2, SFail<int>())))));
  EXPECT_EQ(toList(some), (std::vector<int>{3, 5, 2}));
  EXPECT_EQ(length(some), 3);
  EXPECT_EQ(maximum(some), 5);
  // Subtraction shows the direction of the fold: from the right 3 - (5 - (2 - 0)) is 0, from the
  // left ((0 - 3) - 5) - 2 is -10.
  EXPECT_EQ(foldr([](int a, int z) { return a - z; }, 0, some), 3 - (5 - (2 - 0)));
  EXPECT_EQ(foldl([](int z, int a) { return z - a; }, 0, some), ((0 - 3) - 5) - 2);
  EXPECT_TRUE(elem(5, some));
  EXPECT_EQ(length(SAnnPush(1, SFail<int>())), 1);
  auto traversed = traverseOptional([](const int& a) { return std::optional<int>(a * 2); }, some);
  ASSERT_TRUE(traversed);
  EXPECT_EQ(toList(*traversed), (std::vector<int>{6, 10, 4}));
  // A single empty result, here for the 5, makes the whole traversal empty, although 3 and 2 were
  // accepted.
  EXPECT_FALSE(traverseOptional([](const int& a) { return a == 5 ? std::nullopt : std::optional<int>(a); }, some));

  using P = SimpleDocStream<std::pair<int, int>>;
  const P ties = SAnnPush(std::pair{1, 0}, SAnnPush(std::pair{1, 0}, SEmpty<std::pair<int, int>>()));
  EXPECT_EQ(maximum(ties), (std::pair{1, 0}));
}

// One row of the table: the input stream and the shown form of what white-space removal must leave
// of it.
struct WsCase {
  const char* name;
  S in;
  const char* out;
};

TEST(TrailingWhitespace, Table) {
  const base::Text two(" "), ab("ab");
  // Spaces are held back until the next element shows whether they were trailing. In the first row
  // the two before the break are dropped, and the three after it join the indentation, 4 + 3 = 7.
  // A break followed by another break or by the end has its indentation set to 0. Held spaces come
  // back before more content, as an SChar for one and an SText for several. A push also releases
  // them, and from there on this row's stream is copied as it is, trailing spaces included.
  for (const auto& c : std::vector<WsCase>{
           {"spaces move into indentation",
            SText(2, ab, SChar(U' ', SChar(U' ', SLine(4, SText(3, base::Text("   "), SText(2, ab, end())))))),
            "SText 2 \"ab\" (SLine 7 (SText 2 \"ab\" SEmpty))"},
           {"empty lines lose indentation", SLine(2, SLine(2, SLine(4, SChar(U'x', end())))),
            "SLine 0 (SLine 0 (SLine 4 (SChar 'x' SEmpty)))"},
           {"end drops spaces", SChar(U'x', SLine(3, SChar(U' ', end()))), "SChar 'x' (SLine 0 SEmpty)"},
           {"trailing spaces of a text", SText(4, base::Text("ab  "), SChar(U'c', end())),
            "SText 2 \"ab\" (SText 2 \"  \" (SChar 'c' SEmpty))"},
           {"one pending space", SText(3, base::Text("ab "), SChar(U'c', end())),
            "SText 2 \"ab\" (SChar ' ' (SChar 'c' SEmpty))"},
           {"space text never written", SText(3, base::Text("   "), end()), "SEmpty"},
           {"spaces before push kept, inside untouched",
            SChar(U' ', SAnnPush(1, SChar(U' ', SLine(1, SAnnPop(end()))))),
            "SChar ' ' (SAnnPush 1 (SChar ' ' (SLine 1 (SAnnPop SEmpty))))"},
           {"tab is content", SChar(U'\t', SLine(0, end())), "SChar '\\t' (SLine 0 SEmpty)"},
           {"fail drops withheld", SChar(U' ', SFail<int>()), "SFail"}}) {
    // Comparing shown forms checks the split into elements as well as the characters: "ab  "
    // followed by c must come out as "ab" and a separate text of two spaces, not as one text of
    // length 4.
    EXPECT_EQ(showS(removeTrailingWhitespace(c.in)), c.out) << c.name;
  }
  // A pop is an error when no push came before it, because the removal is then still in its
  // unannotated part.
  EXPECT_EQ(errorOf([] { (void)removeTrailingWhitespace(SAnnPop(end())); }),
            "Tried skipping spaces in unannotated data! Please report this as a bug in 'lineform'.");
}

TEST(Panics, ExactMessages) {
  struct P {
    // Plain function pointers are enough because the panics take no arguments; errorOf calls each
    // through its std::function parameter.
    void (*raise)();
    std::string_view text;
  };
  // Pins the exact wording. Checks elsewhere compare with the matching ...Message() functions and
  // would still pass if a text and its function changed together.
  for (const auto& p : std::vector<P>{
           {&panicUncaughtFail,
            "\u00bbSFail\u00ab must not appear in a rendered \u00bbSimpleDocStream\u00ab. This is a bug in the layout "
            "algorithm! Please report this as a bug"},
           {&panicUnpairedPop,
            "An unpaired style terminator was encountered. This is a bug in the layout algorithm! Please report this "
            "as a bug"},
           {&panicSimpleDocTreeConversionFailed,
            "Conversion from SimpleDocStream to SimpleDocTree failed! Please report this as a bug"},
           {&panicInputNotFullyConsumed,
            "Conversion from SimpleDocStream to SimpleDocTree left unconsumed input! Please report this as a bug"},
           {&panicPeekedEmpty, "Peeked an empty style stack! Please report this as a bug."},
           {&panicPoppedEmpty, "Popped an empty style stack! Please report this as a bug."}}) {
    EXPECT_EQ(errorOf(p.raise), p.text);
  }
}

TEST(Render, ShowSAndTextSpaces) {
  // The second argument is the text that follows the rendered stream, so an empty stream gives
  // back just that tail.
  EXPECT_EQ(renderShowS(end(), U"k"), U"k");
  EXPECT_EQ(renderShowS(SLine(3, end())), U"\n   ");
  // A negative indentation still writes the newline, followed by no spaces.
  EXPECT_EQ(renderShowS(SLine(-1, end())), U"\n");
  // The stored length 5 is wrong for "ab" on purpose here: rendering writes the text itself and
  // does not pad or cut it to that length.
  EXPECT_EQ(renderShowS(SText(5, base::Text("ab"), end())), U"ab");
  EXPECT_EQ(errorOf([] { (void)renderShowS(SChar(U'a', SFail<int>())); }), panicUncaughtFailMessage());
  EXPECT_EQ(textSpaces(0).toUtf8(), "");
  // A count of zero or less gives an empty text, not an error, which lets callers pass a negative
  // indentation.
  EXPECT_EQ(textSpaces(-3).toUtf8(), "");
  EXPECT_EQ(textSpaces(4).toUtf8(), "    ");
}

}  // namespace
