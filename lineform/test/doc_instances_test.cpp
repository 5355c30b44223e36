// Documents through the kernel's Semigroup, Monoid and Functor: the same nodes and layouts as
// lineform's own concatenation and annotation rewriting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exception.hpp"
#include "base/functor.hpp"
#include "base/monoid.hpp"
#include "base/non_empty.hpp"
#include "test_util.hpp"

using namespace lineform;
using lftest::a;
using lftest::b;
using lftest::c;
using lftest::st;
using lftest::txt;

// Uses documents through the generic kernel operations. That the instances exist is settled while
// compiling; the tests then check the nodes they build, the layouts these give, and the handling
// of empty, single and annotated operands.
static_assert(base::IsSemigroup<Doc<>>);
static_assert(base::IsMonoid<Doc<>>);
static_assert(base::IsMonoid<Doc<int>>);
static_assert(base::IsFunctor<DocF>);
static_assert(std::is_same_v<base::TagOf<Doc<int>>, DocF>);

namespace {

// Both the nodes and the layout are pinned, since different nodes can lay out alike: a Cat with
// Empty prints just like its other operand.
struct KernelCase {
  const char* name;
  Doc<> doc;
  const char* shape;
  const char* laidOutAt8;
};

const std::vector<Doc<>> words{txt("one"), softline(), txt("two"), softline(), txt("three")};

// Counts of zero and below give Empty instead of raising, and repeating a character gives one text
// where repeating a line gives a chain.
const KernelCase kernelCases[] = {
    {"mappend is Cat, first operand first", base::mappend(a, b), "Cat (Char 'a') (Char 'b')", "ab"},
    {"sappend is Cat", base::sappend(a, Empty()), "Cat (Char 'a') Empty", "a"},
    {"mempty is Empty", base::mempty<Doc<>>(), "Empty", ""},
    {"mconcat of none", base::mconcat(std::vector<Doc<>>{}), "Empty", ""},
    {"mconcat is the right-nested chain", base::mconcat({a, b, c}), "Cat (Char 'a') (Cat (Char 'b') (Char 'c'))",
     "abc"},
    {"sconcat of a non-empty list", base::sconcat(base::NonEmpty<Doc<>>(a, {hardline(), b})),
     "Cat (Char 'a') (Cat Line (Char 'b'))", "a\nb"},
    {"stimes of a character is one text", base::stimes(3, Char(U'x')), "Text 3 \"xxx\"", "xxx"},
    {"stimes 0 is Empty", base::stimes(0, a), "Empty", ""},
    {"stimes -3 is Empty", base::stimes(-3, a), "Empty", ""},
    {"stimes of a line is a chain", base::stimes(2, hardline()), "Cat Line Line", "\n\n"},
};

TEST(DocInstances, KernelOperationsBuildTheDocumentedNodes) {
  for (const KernelCase& k : kernelCases) {
    EXPECT_EQ(st(k.doc), k.shape) << k.name;
    EXPECT_EQ(lftest::renderAt(k.doc, lftest::apl(8)), k.laidOutAt8) << k.name;
  }
}

TEST(DocInstances, MconcatLaysOutAsHcat) {
  for (std::int64_t w : {4, 8, 14, 80}) {
    EXPECT_EQ(lftest::renderAt(base::mconcat(words), lftest::apl(w)), lftest::renderAt(hcat(words), lftest::apl(w)))
        << w;
  }
  // "one two" takes 7 of the 8 columns. A space and "three" would bring it to 13, so the second
  // softline breaks.
  EXPECT_EQ(lftest::renderAt(base::mconcat(words), lftest::apl(8)), "one two\nthree");
}

// sameNode asks for the identical node, so neither an equal copy nor a Cat with Empty would pass.
TEST(DocInstances, OneDocumentIsReturnedItself) {
  EXPECT_TRUE(base::mconcat(std::vector<Doc<>>{a}).sameNode(a));
  EXPECT_TRUE(base::sconcat(base::NonEmpty<Doc<>>(a)).sameNode(a));
  EXPECT_TRUE(base::stimes(1, a).sameNode(a));
}

// A semigroup has no neutral element to give back for an empty list, unlike mconcat, which answers
// Empty. The instance is called directly because the NonEmpty used above always holds an element.
TEST(DocInstances, SconcatOfNoDocumentsRaises) {
  EXPECT_THROW((void)base::Semigroup<Doc<>>::sconcat(std::vector<Doc<>>{}), base::ErrorCall);
}

TEST(DocInstances, AnnotatedDocumentsConcatenate) {
  const Doc<int> x = Annotated(1, a), y = Annotated(2, b);
  EXPECT_EQ(st(base::mappend(x, y)), "Cat (Annotated 1 (Char 'a')) (Annotated 2 (Char 'b'))");
  // The plain line is converted to Doc<int> so that the list has one element type.
  EXPECT_EQ(st(base::mconcat({x, Doc<int>(hardline()), y})),
            "Cat (Annotated 1 (Char 'a')) (Cat Line (Annotated 2 (Char 'b')))");
}

TEST(DocInstances, FmapRewritesAnnotationsOnly) {
  const Doc<int> d = Annotated(1, Cat(a, Annotated(2, b)));
  // The annotation type changes from int to string, so 1 and 2 come out as "10" and "20" in
  // quotes, while the text nodes stay as they were.
  const Doc<std::string> shown = base::fmap([](const int& n) { return std::to_string(n * 10); }, d);
  EXPECT_EQ(st(shown), "Annotated \"10\" (Cat (Char 'a') (Annotated \"20\" (Char 'b')))");
  EXPECT_EQ(st(base::replaceWith(std::string("k"), d)),
            "Annotated \"k\" (Cat (Char 'a') (Annotated \"k\" (Char 'b')))");
  EXPECT_EQ(lftest::renderAt(shown, lftest::apl(8)), "ab");
}

}  // namespace
