// The debugging view and its shown form.
#include <gtest/gtest.h>

#include "lineform/internal/debug.hpp"
#include "test_util.hpp"

using namespace lineform;
using namespace lineform::internal::debug;

namespace {

// Compares the shown debugging view with exact strings. A callback has no shown form of its own,
// so diag runs it at sample points, here column 10, nesting 10 and a page width of 80 with ribbon
// 1.0, and shows pairs of argument and result.
TEST(Debug, ShownForms) {
  const Doc<> catAL = Cat(Char(U'a'), Line());
  struct Case {
    Doc<int> doc;
    const char* shown;
  };
  for (const auto& c : std::vector<Case>{
           {Nest(-2, Line()), "Nest (-2) Line"},
           {catAL, "Cat (Char 'a') Line"},
           {Text(3, base::Text("abc")), "Text 3 \"abc\""},
           {Column([catAL](std::int64_t) { return catAL; }), "Column [(10,Cat (Char 'a') Line)]"},
           {Nesting([](std::int64_t n) { return Doc<>(pretty(n)); }), "Nesting [(10,Text 2 \"10\")]"},
           {WithPageWidth([](const PageWidth&) { return Empty(); }), "WithPageWidth [(AvailablePerLine 80 1.0,Empty)]"},
           {Annotated(-1, Char(U'x')), "Annotated (-1) (Char 'x')"},
           {Union(Fail(), Empty()), "Union Fail Empty"}}) {
    EXPECT_EQ(base::show(diag(c.doc)), c.shown);
  }
  // Precedence 11 is that of a constructor argument, so the application gets parentheses that a
  // plain show leaves out.
  EXPECT_EQ(base::showPrec(11, diag(Doc<>(Nest(-2, Line())))), "(Nest (-2) Line)");
  EXPECT_EQ(base::show(diagPrime<void>({}, {}, {}, Column([](std::int64_t) { return Empty(); }))), "Column []");
  // The first list holds the sample columns, so 1 and 2 each give one pair.
  EXPECT_EQ(base::show(diagPrime<void>({1, 2}, {}, {}, Column([](std::int64_t c) { return Doc<>(pretty(c)); }))),
            "Column [(1,Char '1'),(2,Char '2')]");
}

TEST(Debug, DeepDocumentsShowWithoutDeepStack) {
  Doc<> d = Char(U'x');
  for (int k = 0; k < 100000; ++k) d = Nest(1, d);
  const std::string s = base::show(diag(d));
  // The outermost Nest stands bare, and its argument opens the first parenthesis.
  EXPECT_EQ(s.substr(0, 10), "Nest 1 (Ne");
  EXPECT_EQ(s.back(), ')');
}

}  // namespace
