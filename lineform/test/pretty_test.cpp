// The Pretty interface: the documents of the common types and how they lay out.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "test_util.hpp"

using namespace lineform;
using lftest::apl;
using lftest::renderAt;
using lftest::st;

namespace {

// Checks which document each supported type turns into and what text that document lays out to.
// Compile-time assertions settle which types have an instance, and a table of cases compares
// default-width output. Further tests compare the node structure through `st`, which tells apart
// documents that print alike, and use `renderAt` with narrow widths to force the broken layouts of
// lists and tuples. `Point` stands for a user's own instance, `NoPretty` for a type without one.
struct NoPretty {};
/// Only `pretty` given: prettyList comes from the defaults through this instance's own `pretty`.
struct Point {
  int x;
};
}  // namespace

// A specialisation has to be declared in a namespace that encloses the template and ahead of its
// first use, so the unnamed namespace closes above it and reopens below.
template <>
struct lineform::Pretty<Point> : lineform::PrettyDefaults<Point> {
  // The call is qualified because the member `pretty` hides the free function here; unqualified,
  // the name would find only the overload taking a Point.
  static Doc<> pretty(const Point& p) { return Cat(Char(U'p'), lineform::pretty(p.x)); }
};

static_assert(IsPretty<int>);
static_assert(IsPretty<std::vector<std::pair<bool, base::Text>>>);
static_assert(IsPretty<Point>);
static_assert(!IsPretty<NoPretty>);

namespace {

TEST(Pretty, DefaultListUsesTheInstancesOwnPretty) {
  EXPECT_EQ(base::show(pretty(std::vector<Point>{{1}, {2}})), "[p1, p2]");
}

struct RenderCase {
  const char* name;
  Doc<> doc;
  const char* text;
};

class PrettyRender : public ::testing::TestWithParam<RenderCase> {};
TEST_P(PrettyRender, LaysOutAtDefaultWidth) {
  EXPECT_EQ(base::show(GetParam().doc), GetParam().text) << GetParam().name;
}

// The element type decides how a list looks. Absent optionals drop out with their separator, so
// {1, nullopt, 3} gives "[1, 3]". Optional characters join into a string without brackets, while
// characters wrapped in Identity are listed as "[a, b]". The 8-bit integers must print as numbers,
// not as characters.
INSTANTIATE_TEST_SUITE_P(
    Instances, PrettyRender,
    ::testing::Values(
        RenderCase{"int list", pretty(std::vector<int>{1, 2, 3}), "[1, 2, 3]"},
        RenderCase{"min int", pretty(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        RenderCase{"max word64", pretty(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        RenderCase{"int8 all bits", pretty(std::int8_t(-1)), "-1"},
        RenderCase{"word8 all bits", pretty(std::uint8_t(255)), "255"},
        RenderCase{"negative double", pretty(-1.5), "-1.5"}, RenderCase{"negative zero", pretty(-0.0), "-0.0"},
        RenderCase{"integer", pretty(base::Integer(-42)), "-42"}, RenderCase{"unit", pretty(base::unit), "()"},
        RenderCase{"strings unquoted", pretty(std::vector<std::u32string>{U"ab", U"c"}), "[ab, c]"},
        RenderCase{"optional absent", pretty(std::optional<int>()), ""},
        RenderCase{"optionals in list", pretty(std::vector<std::optional<int>>{1, std::nullopt, 3}), "[1, 3]"},
        RenderCase{"only absent", pretty(std::vector<std::optional<int>>{std::nullopt}), "[]"},
        RenderCase{"optional chars", pretty(std::vector<std::optional<char32_t>>{U'a', std::nullopt, U'b'}), "ab"},
        RenderCase{"identity chars bracketed", pretty(std::vector<base::Identity<char32_t>>{{U'a'}, {U'b'}}), "[a, b]"},
        RenderCase{"const", pretty(base::Const<int, bool>{7}), "7"},
        RenderCase{"empty int list", pretty(std::vector<int>{}), "[]"},
        RenderCase{"empty void list", pretty(std::vector<Void>{}), "[]"},
        RenderCase{"empty char list", pretty(std::u32string()), ""},
        RenderCase{"nested", pretty(std::vector<std::vector<int>>{{1, 2}, {3}}), "[[1, 2], [3]]"},
        RenderCase{"pair", pretty(std::pair<int, bool>{1, true}), "(1, True)"},
        RenderCase{"triple", pretty(std::tuple<int, bool, std::u32string>{1, false, U"x"}), "(1, False, x)"},
        RenderCase{"text", pretty(base::Text("line1\nline2")), "line1\nline2"}));

TEST(Pretty, DocumentShapes) {
  // The node depends on the shown length: one character gives a Char, so 7 is Char '7', while -7
  // already needs a Text of length 2.
  EXPECT_EQ(st(pretty(7)), "Char '7'");
  EXPECT_EQ(st(pretty(42)), "Text 2 \"42\"");
  EXPECT_EQ(st(pretty(-7)), "Text 2 \"-7\"");
  // A newline becomes a break that turns into a space when flattened; in the longer string below
  // it splits the text into separate nodes.
  EXPECT_EQ(st(pretty(U'\n')), "FlatAlt Line (Char ' ')");
  EXPECT_EQ(st(pretty(U'\t')), "Char '\\t'");
  EXPECT_EQ(st(pretty(std::u32string(U"ab\ncd"))),
            "Cat (Text 2 \"ab\") (Cat (FlatAlt Line (Char ' ')) (Text 2 \"cd\"))");
  EXPECT_EQ(st(pretty(std::u32string())), "Empty");
  EXPECT_EQ(st(pretty(base::Text(""))), "Empty");
}

// UTF-8 text gives the document of the same code points; ill-formed parts become U+FFFD each.
TEST(Pretty, Utf8TextIsACharacterString) {
  const char* const pointer = "ab\ncd";
  // `same` holds the code points expected after decoding. A sequence cut short counts as one
  // error, so E2 82 gives one U+FFFD, but C0 AF gives two and the encoded surrogate ED A0 80
  // three. The literal before "b" is split because a hex escape takes in every hex digit that
  // follows, and b is one.
  const struct {
    const char* name;
    Doc<> got;
    std::u32string same;
  } cases[] = {
      {"std::string", pretty(std::string("ab\ncd")), U"ab\ncd"},
      {"string_view", pretty(std::string_view("x\xC3\xA9\xE2\x82\xAC")), U"x\u00E9\u20AC"},
      {"pointer", pretty(pointer), U"ab\ncd"},
      {"literal", pretty("\xF0\x9F\x98\x80!"), U"\U0001F600!"},
      {"empty", pretty(std::string()), U""},
      {"null pointer", pretty(static_cast<const char*>(nullptr)), U""},
      {"overlong and stray",
       pretty(std::string("a\xC0\xAF"
                          "b")),
       U"a\uFFFD\uFFFDb"},
      {"surrogate", pretty(std::string("\xED\xA0\x80")), U"\uFFFD\uFFFD\uFFFD"},
      {"truncated",
       pretty(std::string("\xE2\x82"
                          "x\xF0\x9F\x98")),
       U"\uFFFDx\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(st(c.got), st(pretty(c.same))) << c.name;
  EXPECT_EQ(base::show(pretty(std::vector<std::string>{"ab", "c"})), "[ab, c]");
  std::ostringstream os;
  os << pretty(std::vector<std::string>{"ab", "c"});
  EXPECT_EQ(os.str(), "[ab, c]") << "a document prints as its layout";
}

// Integers are written straight into the document: the same document as their shown form.
template <class T>
void expectShownForm(const std::vector<T>& xs) {
  for (const T x : xs) EXPECT_EQ(st(pretty(x)), st(unsafeViaShow(x))) << base::show(x);
}

TEST(Pretty, IntegersGiveTheDocumentOfTheirShownForm) {
  using L8 = std::numeric_limits<std::int8_t>;
  using L64 = std::numeric_limits<std::int64_t>;
  expectShownForm<std::int8_t>({L8::min(), -1, 0, 9, L8::max()});
  expectShownForm<std::uint8_t>({0, 10, 255});
  expectShownForm<short>({-10, -9, 99, std::numeric_limits<short>::min()});
  // Values sit where the digit count changes (7, 10, 100) or hold inner zeros that must not be
  // lost (909, 1009). The minimum has no positive counterpart in int, so it cannot simply be
  // negated.
  expectShownForm<int>({0, 7, -7, 10, 100, 101, -100, 909, 1009, 1000000, std::numeric_limits<int>::min()});
  expectShownForm<std::uint32_t>({9, 4294967295U});
  expectShownForm<std::int64_t>({L64::min(), L64::min() + 1, -1, L64::max()});
  expectShownForm<std::uint64_t>({0, 1, 10, std::numeric_limits<std::uint64_t>::max()});
  expectShownForm<long long>({-123456789012LL});
}

TEST(Pretty, NarrowListsBreakUnderTheBracket) {
  EXPECT_EQ(renderAt(pretty(std::vector<int>{1, 2, 3}), apl(5)), "[ 1\n, 2\n, 3 ]");
  Doc<> indented = Cat(lftest::txt("xs = "), pretty(std::vector<int>{1, 2, 3}));
  // The flat form needs 14 columns and only 8 are given. The prefix "xs = " takes 5, so the commas
  // line up under the bracket at column 5.
  EXPECT_EQ(renderAt(indented, apl(8)), "xs = [ 1\n     , 2\n     , 3 ]");
  // Tuples are not aligned: continuation lines start at the enclosing nesting level.
  Doc<> tup = Cat(lftest::txt("t = "), pretty(std::pair<int, int>{100, 200}));
  EXPECT_EQ(renderAt(tup, apl(8)), "t = ( 100\n, 200 )");
}

TEST(Pretty, EmptyListWhenItDoesNotFit) {
  // "abc" already fills the 3 columns, so the group falls back to its broken form. That form pads
  // both brackets, which leaves two spaces between them even without items.
  EXPECT_EQ(renderAt(Cat(lftest::txt("abc"), pretty(std::vector<int>{})), apl(3)), "abc[  ]");
}

}  // namespace
